// The page's only way to the program: invoke(command, args) and listen(event, handler).
//
// Commands travel through the window's "ipc" message handler and come back as the command's
// result in compact JSON text, parsed here, or as a rejection carrying the command's error
// string. Events arrive through
// window.__quillmereEvent(name, payloadJson), which the program calls with the payload as a
// JSON string; listeners get it parsed.

type IpcHandler = { postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<string> };

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: IpcHandler } };
    __quillmereEvent?: (name: string, payloadJson: string) => void;
  }
}

/** What a listener receives: the event's name and its JSON value. */
export interface BridgeEvent<T> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => void;

const listeners = new Map<string, Set<(event: BridgeEvent<unknown>) => void>>();

window.__quillmereEvent = (name: string, payloadJson: string): void => {
  const handlers = listeners.get(name);
  if (handlers === undefined || handlers.size === 0) return;
  let payload: unknown;
  try {
    payload = JSON.parse(payloadJson);
  } catch {
    return;
  }
  for (const handler of [...handlers]) {
    try {
      handler({ event: name, payload });
    } catch (error) {
      console.error(`listener of ${name} failed`, error);
    }
  }
};

/**
 * Calls the program's command `cmd` with `args` (an empty object when there are none). Resolves
 * with the command's JSON result; rejects with the command's error string.
 */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const ipc = window.webkit?.messageHandlers?.ipc;
  if (ipc === undefined) throw "IPC bridge unavailable";
  let answer: string;
  try {
    answer = await ipc.postMessage({ cmd, args });
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  return JSON.parse(answer) as T;
}

/**
 * Subscribes `handler` to the program's event `event`; resolves with the function that
 * unsubscribes it.
 */
export async function listen<T>(event: string, handler: (event: BridgeEvent<T>) => void): Promise<UnlistenFn> {
  let handlers = listeners.get(event);
  if (handlers === undefined) {
    handlers = new Set();
    listeners.set(event, handlers);
  }
  const entry = handler as (event: BridgeEvent<unknown>) => void;
  handlers.add(entry);
  return () => {
    handlers?.delete(entry);
  };
}
