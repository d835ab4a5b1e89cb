import { screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { TrackerSettingsView } from "../../api/types";
import { installedRelease, typicalMachine } from "../machine";
import { advance, press, renderPage } from "../page";

const SIGN_IN = "https://steamcommunity.example/openid/login?openid.mode=checkid_setup";

async function openAccount(user: Parameters<typeof press>[0]) {
  await press(user, "Kestrane Technologies");
  await press(user, "Enable");
  await press(user, "Settings");
  await user.click(screen.getByRole("tab", { name: "Account" }));
  await advance();
}

describe("Steam account", () => {
  it("connects through the browser, with the link to open again or copy while it waits", async () => {
    const native = typicalMachine().on("reopen_steam_sign_in", null);
    const connect = native.defer("connect_steam");
    const { user } = await renderPage(native);
    const writeText = vi.spyOn(navigator.clipboard, "writeText").mockResolvedValue(undefined);
    await openAccount(user);
    await press(user, "Connect Steam");
    expect(screen.getByText("Finish signing in to Steam in your browser...")).toBeInTheDocument();
    expect(screen.queryByText("Browser didn't open?")).not.toBeInTheDocument();

    native.emit("steam-sign-in-url", SIGN_IN);
    await advance();
    await press(user, "Copy link");
    expect(writeText).toHaveBeenCalledWith(SIGN_IN);
    expect(screen.getByRole("button", { name: "Link copied" })).toBeInTheDocument();
    native.emit("steam-sign-in-url", SIGN_IN + "&again");
    await advance();
    expect(screen.getByRole("button", { name: "Copy link" })).toBeInTheDocument();
    await press(user, "Open again");
    expect(native.callsOf("reopen_steam_sign_in")).toHaveLength(1);

    connect.resolve({ steam_id: "76561198000000001", persona_name: null, verified_at: 1 });
    await advance();
    expect(screen.getByText("Steam account connected.")).toBeInTheDocument();
    expect(screen.getByText("your Steam account")).toHaveClass("steam-persona");
    expect(screen.getByText("SteamID64 76561198000000001")).toBeInTheDocument();
    expect(native.callsOf("plugin:window|set_focus").length).toBeGreaterThan(0);
  });

  it("a failed Open again stays visible while the sign-in waits and after it ends", async () => {
    const native = typicalMachine().fail("reopen_steam_sign_in", "No default browser (logged to C:\\error.log)");
    const connect = native.defer("connect_steam");
    const { user } = await renderPage(native);
    await openAccount(user);
    await press(user, "Connect Steam");
    native.emit("steam-sign-in-url", SIGN_IN);
    await advance();
    await press(user, "Open again");
    expect(screen.getByRole("alert")).toHaveTextContent("No default browser (logged to C:\\error.log)");
    connect.reject("Steam sign-in timed out. Try connecting again.");
    await advance();
    expect(screen.getByRole("status")).toHaveTextContent("Steam sign-in timed out. Try connecting again.");
    expect(screen.getByRole("alert")).toHaveTextContent("No default browser (logged to C:\\error.log)");
  });

  it("Cancel ends the sign-in with the native text and returns to Connect Steam", async () => {
    const native = typicalMachine();
    const connect = native.defer("connect_steam");
    native.on("cancel_steam_connect", () => {
      connect.reject("Steam sign-in was cancelled.");
      return null;
    });
    const { user } = await renderPage(native);
    await openAccount(user);
    await press(user, "Connect Steam");
    await press(user, "Cancel");
    expect(screen.getByText("Steam sign-in was cancelled.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Connect Steam" })).toBeEnabled();
  });

  it("disconnects a linked account, and reports a failure", async () => {
    const native = typicalMachine()
      .on("get_steam_connection", { steam_id: "7656", persona_name: "Ana", verified_at: 1 })
      .fail("disconnect_steam", "Could not remove C:\\steam-account.json: denied (logged to C:\\error.log)");
    const { user } = await renderPage(native);
    await openAccount(user);
    expect(screen.getByText("Ana")).toBeInTheDocument();
    await press(user, "Disconnect");
    expect(screen.getByText("Could not disconnect Steam: Could not remove C:\\steam-account.json: denied (logged to C:\\error.log)")).toBeInTheDocument();
    native.on("disconnect_steam", null);
    await press(user, "Disconnect");
    expect(screen.getByRole("button", { name: "Connect Steam" })).toBeInTheDocument();
  });
});

const view = (over: Partial<TrackerSettingsView> = {}): TrackerSettingsView => ({
  supported_features: [],
  settings: { ets2: { overlay: true, discord_rpc: false }, ats: { overlay: false, discord_rpc: false } },
  path: null,
  problem: null,
  ...over,
});

async function openTracker(user: Parameters<typeof press>[0]) {
  await press(user, "Settings");
  await user.click(screen.getByRole("tab", { name: "Tracker" }));
  await advance();
}

describe("tracker features", () => {
  it("saves one switch at a time and shows the answer, not a guess", async () => {
    const native = typicalMachine().on("get_tracker_settings", view());
    const save = native.defer("set_tracker_feature");
    const { user } = await renderPage(native);
    await openTracker(user);
    const rpc = screen.getByRole("switch", { name: "Discord Rich Presence for American Truck Simulator" });
    await user.click(rpc);
    expect(save.args).toEqual({ gameId: "ats", feature: "discord_rpc", enabled: true });
    expect(rpc).toBeDisabled();
    expect(rpc).toHaveAttribute("aria-checked", "false");
    await user.click(screen.getByRole("switch", { name: "UI overlay for Euro Truck Simulator 2" }));
    expect(native.callsOf("set_tracker_feature")).toHaveLength(1);
    save.resolve(view({ settings: { ets2: { overlay: true, discord_rpc: false }, ats: { overlay: false, discord_rpc: true } } }));
    await advance();
    expect(rpc).toHaveAttribute("aria-checked", "true");
    expect(rpc).toBeEnabled();
  });

  it("a failed save keeps the old value and says why", async () => {
    const native = typicalMachine().on("get_tracker_settings", view()).fail("set_tracker_feature", "Unknown game eut2");
    const { user } = await renderPage(native);
    await openTracker(user);
    await user.click(screen.getByRole("switch", { name: "UI overlay for Euro Truck Simulator 2" }));
    await advance();
    expect(screen.getByRole("alert")).toHaveTextContent("Could not save tracker settings: Unknown game eut2");
    expect(screen.getByRole("switch", { name: "UI overlay for Euro Truck Simulator 2" })).toHaveAttribute("aria-checked", "true");
  });

  it.each([
    ["no settings", () => typicalMachine(), "Install Rovendal to change tracker features."],
    ["a rejected file", () => typicalMachine().on("get_tracker_settings", view({ problem: "tracker-settings.json is not valid JSON." })), "tracker-settings.json is not valid JSON. Changing a setting will replace it."],
    ["a failed read", () => typicalMachine().fail("get_tracker_settings", "denied"), "Could not read tracker settings: denied"],
  ])("%s", async (_, machine, text) => {
    const { user } = await renderPage(machine());
    await openTracker(user);
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("drops a read that answers after the panel closed", async () => {
    const native = typicalMachine();
    const read = native.defer("get_tracker_settings");
    const { user } = await renderPage(native);
    await openTracker(user);
    await press(user, "Back");
    read.resolve(view());
    await advance();
    native.defer("get_tracker_settings");
    await press(user, "Settings");
    expect(screen.getByText("Install Rovendal to change tracker features.")).toBeInTheDocument();
  });

  it("drops a read that answers after the installed release changed", async () => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease("1.2.0"));
    const first = native.defer("get_tracker_settings");
    const { user } = await renderPage(native);
    await openTracker(user);
    const second = native.defer("get_tracker_settings");
    native.on("read_installed_metadata", installedRelease("1.3.0"));
    await user.click(screen.getByRole("tab", { name: "Updates" }));
    await press(user, "Check for updates", 1);
    await user.click(screen.getByRole("tab", { name: "Tracker" }));
    first.resolve(view({ problem: "read before the update" }));
    await advance();
    expect(screen.getByText("Install Rovendal to change tracker features.")).toBeInTheDocument();
    second.resolve(view());
    await advance();
    expect(screen.getByText("Tracker features")).toBeInTheDocument();
    expect(screen.queryByText(/read before the update/)).not.toBeInTheDocument();
  });
});
