// A scripted stand-in for the window's bridge: every command call waits until the test answers it,
// and events are sent by the test. Gives a Page with a real store.
import type { BridgeEvent, UnlistenFn } from "../../src/bridge";
import type { Page } from "../../src/app/page";
import { createStore } from "../../src/state/store";
import { initialUiState, type UiState } from "../../src/state/ui_state";

/** One command call the page made, answered by the test. */
export interface Call {
  command: string;
  args: Record<string, unknown>;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

export class FakeBackend {
  readonly calls: Call[] = [];
  private readonly handlers = new Map<string, Set<(event: BridgeEvent<unknown>) => void>>();
  unsubscribed = 0;
  webTag = "en-US";
  clock = 1_700_000_000;

  /** A page on this back end whose state starts at `initial` (default: the page's initial state). */
  page(initial?: Partial<UiState>): Page {
    return {
      invoke: <T>(command: string, args: Record<string, unknown> = {}) =>
        new Promise<T>((resolve, reject) => {
          this.calls.push({ command, args, resolve: resolve as (value: unknown) => void, reject });
        }),
      listen: <T>(event: string, handler: (event: BridgeEvent<T>) => void) => {
        let set = this.handlers.get(event);
        if (set === undefined) {
          set = new Set();
          this.handlers.set(event, set);
        }
        const entry = handler as (event: BridgeEvent<unknown>) => void;
        set.add(entry);
        const unlisten: UnlistenFn = () => {
          if (set?.delete(entry)) this.unsubscribed += 1;
        };
        return Promise.resolve(unlisten);
      },
      store: createStore({ ...initialUiState(this.clock), ...initial }),
      nowSeconds: () => this.clock,
      webLanguage: () => this.webTag,
    };
  }

  /** The commands called so far, in order. */
  commands(): string[] {
    return this.calls.map((call) => call.command);
  }

  /** The first call of `command` not yet answered through this helper; fails when there is none. */
  pending(command: string): Call {
    const call = this.calls.find((entry) => entry.command === command && !this.answered.has(entry));
    if (call === undefined) throw new Error(`no pending call of ${command}; calls: ${this.commands().join(", ")}`);
    return call;
  }

  private readonly answered = new Set<Call>();

  /** Answers the first pending call of `command` with `value`, then lets the page run on. */
  async answer(command: string, value: unknown): Promise<void> {
    const call = this.pending(command);
    this.answered.add(call);
    call.resolve(value);
    await settle();
  }

  /** Fails the first pending call of `command` with `error`, then lets the page run on. */
  async fail(command: string, error: unknown): Promise<void> {
    const call = this.pending(command);
    this.answered.add(call);
    call.reject(error);
    await settle();
  }

  /** Sends event `name` with `payload` to every listener. */
  emit(name: string, payload: unknown): void {
    for (const handler of [...(this.handlers.get(name) ?? [])]) handler({ event: name, payload });
  }

  /** How many listeners `name` has now. */
  listeners(name: string): number {
    return this.handlers.get(name)?.size ?? 0;
  }
}

/** Lets every promise callback that is ready run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
}
