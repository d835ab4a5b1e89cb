import { describe, expect, it, vi } from "vitest";
import { commandBase, invoke } from "../../bridge";

function answer(status: number, body: string) {
  return vi.fn(async () => ({ status, text: async () => body }) as Response);
}

describe("command channel", () => {
  it.each([
    ["rovendal:", "ipc://localhost/"],
    ["http:", "/ipc/"],
    ["https:", "/ipc/"],
  ])("served from %s calls %s", (protocol, base) => {
    expect(commandBase(protocol)).toBe(base);
  });

  it("posts the arguments as JSON to the encoded command name", async () => {
    const fetch = answer(200, '{"version":"1.3.0"}');
    vi.stubGlobal("fetch", fetch);
    await expect(invoke("plugin:dialog|open", { directory: true })).resolves.toEqual({ version: "1.3.0" });
    expect(fetch).toHaveBeenCalledWith("/ipc/plugin%3Adialog%7Copen", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: '{"directory":true}',
    });
  });

  it.each([
    ["a text", '"Another Rovendal install or update is already running"', "Another Rovendal install or update is already running"],
    ["a coded error", '{"code":"release_manifest_invalid","message":"bad"}', { code: "release_manifest_invalid", message: "bad" }],
  ])("a 400 rejects with the native error value (%s)", async (_, body, value) => {
    vi.stubGlobal("fetch", answer(400, body));
    await expect(invoke("install")).rejects.toEqual(value);
  });

  it.each([
    ["another status", () => answer(500, "oops"), "The native side answered get_settings with HTTP 500"],
    ["a network failure", () => vi.fn(async () => { throw new TypeError("Failed to fetch"); }), "Could not reach the native side for get_settings: Failed to fetch"],
    ["an unreadable body", () => answer(200, "{nope"), /^The native side sent an unreadable answer to get_settings: /],
  ])("%s rejects with a describing text", async (_, make, text) => {
    vi.stubGlobal("fetch", make());
    const error = await invoke("get_settings").catch((e) => e);
    expect(typeof error).toBe("string");
    expect(error).toMatch(text);
  });

  it("an empty 200 body is null", async () => {
    vi.stubGlobal("fetch", answer(200, ""));
    await expect(invoke("set_auto_update", { enabled: true })).resolves.toBeNull();
  });
});
