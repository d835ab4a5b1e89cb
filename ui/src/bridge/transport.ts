// Command channel to the native side. Every command and every framework operation is one POST
// whose body is the JSON argument object; the reply (200) or the rejection value (400) is JSON.

/** Base address of the command channel for the page's current origin. */
export function commandBase(protocol: string = window.location.protocol): string {
  return protocol === "rovendal:" ? "ipc://localhost/" : "/ipc/";
}

async function readJson(response: Response): Promise<unknown> {
  const text = await response.text();
  return text === "" ? null : JSON.parse(text);
}

/**
 * Invokes a named command. Resolves with the reply; rejects with the native error value (a text,
 * or a {code, message} object for the release commands) or with a text describing a transport
 * failure.
 */
export async function invoke<T = unknown>(name: string, args: object = {}): Promise<T> {
  let response: Response;
  try {
    response = await fetch(commandBase() + encodeURIComponent(name), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args),
    });
  } catch (error) {
    throw `Could not reach the native side for ${name}: ${describe(error)}`;
  }
  if (response.status !== 200 && response.status !== 400) {
    throw `The native side answered ${name} with HTTP ${response.status}`;
  }
  let value: unknown;
  try {
    value = await readJson(response);
  } catch (error) {
    throw `The native side sent an unreadable answer to ${name}: ${describe(error)}`;
  }
  if (response.status === 400) throw value;
  return value as T;
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
