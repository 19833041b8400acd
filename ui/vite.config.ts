// Builds the dashboard into dist/: index.html, assets/index.js and assets/index.css, names fixed
// so the program can embed and serve them as they are.
import { defineConfig } from "vite";

export default defineConfig({
  base: "/",
  build: {
    outDir: "dist",
    target: "es2020",
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rollupOptions: {
      // The "use client" lines of the Radix packages mean nothing to a page without a server.
      onwarn(warning, warn) {
        if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
        warn(warning);
      },
      output: {
        entryFileNames: "assets/index.js",
        chunkFileNames: "assets/[name].js",
        assetFileNames: (info) =>
          info.name !== undefined && info.name.endsWith(".css") ? "assets/index.css" : "assets/[name][extname]",
      },
    },
  },
});
