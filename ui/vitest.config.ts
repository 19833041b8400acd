// The page's unit tests: pure logic and handlers against fakes of the bridge, in Node.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/**/*_test.ts"],
    environment: "node",
  },
});
