import { describe, expect, it, vi } from "vitest";
import { installEventEntry, listen, listenerCount } from "../../bridge";
import { keepListening } from "../../flows/standing";
import { FakeNative } from "../fakeNative";

describe("native events", () => {
  it("delivers window.__rovendalEmit calls to the listeners of that event only", async () => {
    const native = new FakeNative().install();
    installEventEntry();
    const progress = vi.fn();
    const other = vi.fn();
    const stop = await listen("install_progress", progress);
    const stopOther = await listen("steam-sign-in-url", other);
    window.__rovendalEmit!("install_progress", { overall_percent: 12 });
    expect(progress).toHaveBeenCalledWith({ overall_percent: 12 });
    expect(other).not.toHaveBeenCalled();
    stop();
    stopOther();
    window.__rovendalEmit!("install_progress", { overall_percent: 50 });
    expect(progress).toHaveBeenCalledTimes(1);
    expect(native.callsOf("plugin:event|listen")).toEqual([{ event: "install_progress" }, { event: "steam-sign-in-url" }]);
    expect(native.callsOf("plugin:event|unlisten")).toEqual([
      { event: "install_progress", id: 1 },
      { event: "steam-sign-in-url", id: 2 },
    ]);
  });

  it("a failed registration rejects and leaves no listener", async () => {
    new FakeNative().fail("plugin:event|listen", "not allowed").install();
    await expect(listen("install_progress", () => {})).rejects.toBe("not allowed");
    expect(listenerCount("install_progress")).toBe(0);
  });

  it("a listener whose owner went away during registration is removed once it exists", async () => {
    const native = new FakeNative().install();
    const registration = native.defer<number>("plugin:event|listen");
    const handler = vi.fn();
    const stop = keepListening(() => listen("steam-sign-in-url", handler), () => {});
    stop();
    registration.resolve(7);
    await vi.waitFor(() => expect(native.callsOf("plugin:event|unlisten")).toEqual([{ event: "steam-sign-in-url", id: 7 }]));
    expect(listenerCount("steam-sign-in-url")).toBe(0);
    window.__rovendalEmit!("steam-sign-in-url", "https://steam.example/login");
    expect(handler).not.toHaveBeenCalled();
  });
});
