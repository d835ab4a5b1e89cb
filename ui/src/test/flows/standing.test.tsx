import { screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { listenerCount } from "../../bridge";
import { ETS2, typicalMachine } from "../machine";
import { advance, press, renderPage } from "../page";

const invalid = (path: string, reason: string) => ({
  ets2: { status: "invalid", path, runtime: null, architecture: null, reason },
  ats: { status: "not-selected", path: null, runtime: null, architecture: null, reason: null },
});

describe("game compatibility", () => {
  it("asks once, 300 ms after the last keystroke, with both folders", async () => {
    const native = typicalMachine();
    const { user } = await renderPage(native);
    await advance(300);
    expect(native.callsOf("get_game_compatibility")).toEqual([{ ets2Path: ETS2, atsPath: null }]);

    const input = screen.getByLabelText(/American Truck Simulator/);
    await user.type(input, "D:\\A");
    await advance(299);
    expect(native.callsOf("get_game_compatibility")).toHaveLength(1);
    await advance(1);
    expect(native.callsOf("get_game_compatibility")).toEqual([
      { ets2Path: ETS2, atsPath: null },
      { ets2Path: ETS2, atsPath: "D:\\A" },
    ]);
  });

  it("emptying an auto-detected input shows Not found and asks with that game's path null", async () => {
    const native = typicalMachine();
    const { user } = await renderPage(native);
    await user.clear(screen.getByLabelText(/Euro Truck Simulator 2/));
    await advance(300);
    expect(screen.getAllByText("Not found")).toHaveLength(2);
    expect(native.callsOf("get_game_compatibility").at(-1)).toEqual({ ets2Path: null, atsPath: null });
    expect(screen.getByText("Please enter at least one game path to continue.")).toBeInTheDocument();
  });

  it("shows why a folder is not a game folder, and drops an answer for a folder the input no longer holds", async () => {
    const native = typicalMachine();
    const { user } = await renderPage(native);
    const late = native.defer("get_game_compatibility");
    await advance(300);
    const input = screen.getByLabelText(/Euro Truck Simulator 2/);
    await user.clear(input);
    await user.type(input, "C:\\Temp");
    late.resolve(invalid(ETS2, "eurotrucks2.exe was not found"));
    await advance();
    expect(screen.queryByText("eurotrucks2.exe was not found")).not.toBeInTheDocument();

    native.on("get_game_compatibility", invalid("C:\\Temp", "bin\\win_x64 is missing"));
    await advance(300);
    expect(screen.getByText("Not recognised")).toHaveClass("runtime-badge");
    expect(screen.getByText("bin\\win_x64 is missing")).toHaveClass("runtime-reason");
  });
});

describe("running games poll", () => {
  it("polls every 5 seconds, and an empty answer clears the warning; a failure keeps the last list", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const native = typicalMachine().on("check_games_running", ["Euro Truck Simulator 2"]);
    await renderPage(native);
    expect(screen.getByText("Euro Truck Simulator 2 is running — please close it before continuing.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Install Rovendal" })).toBeDisabled();
    native.fail("check_games_running", "process list unavailable");
    await advance(5000);
    expect(screen.getByText(/is running/)).toBeInTheDocument();
    native.on("check_games_running", []);
    await advance(5000);
    expect(screen.queryByText(/is running/)).not.toBeInTheDocument();
    expect(native.callsOf("check_games_running")).toHaveLength(3);
  });
});

describe("window focus", () => {
  it("checks for a legacy installation each time the window gains focus", async () => {
    const native = typicalMachine();
    await renderPage(native);
    native.on("detect_v1_installation", true);
    native.emit("window-focus-changed", false);
    await advance();
    expect(native.callsOf("detect_v1_installation")).toHaveLength(1);
    native.emit("window-focus-changed", true);
    await advance();
    expect(screen.getByText("An older version of Rovendal is installed — please update to continue.")).toBeInTheDocument();
  });

  it("the page's listeners go away with it, also those still registering", async () => {
    const native = typicalMachine();
    native.defer("plugin:event|listen");
    const { unmount } = await renderPage(native);
    expect(listenerCount()).toBe(1);
    unmount();
    expect(listenerCount()).toBe(0);
  });
});

describe("Manager update", () => {
  it("a staged update at start-up opens in front of the game-log prompt and brings the window forward", async () => {
    const native = typicalMachine()
      .on("get_game_log_paths", { ets2: { path: null, source: "not-found", exists: false }, ats: { path: null, source: "not-found", exists: false } })
      .on("prepare_installer_update", { version: "1.3.0", released_at: "2026-12-01T00:00:00Z" });
    await renderPage(native);
    expect(screen.getByRole("dialog", { name: "Manager update ready" })).toBeInTheDocument();
    expect(screen.queryByRole("dialog", { name: "Game log location needed" })).not.toBeInTheDocument();
    expect(screen.getByText("Manager v1.3.0 is ready to apply.")).toBeInTheDocument();
    const order = native.calls.map((c) => c.name).filter((n) => n.startsWith("plugin:window"));
    expect(order).toEqual(["plugin:window|show", "plugin:window|set_focus"]);
  });

  it("with automatic updates off, only the pending update is read", async () => {
    const native = typicalMachine()
      .on("get_settings", { auto_update: false, run_on_startup: false, minimise_on_startup: false })
      .on("get_pending_installer_update", { version: "1.3.0", released_at: "" });
    await renderPage(native);
    expect(native.callsOf("prepare_installer_update")).toHaveLength(0);
    expect(screen.getByRole("dialog", { name: "Manager update ready" })).toBeInTheDocument();
  });

  it("Restart Now hands over; a failure lets the buttons work again", async () => {
    const native = typicalMachine().on("prepare_installer_update", { version: "1.3.0", released_at: "" });
    const apply = native.defer("apply_installer_update");
    const { user } = await renderPage(native);
    await press(user, "Restart Now");
    expect(screen.getByRole("button", { name: "Restarting..." })).toBeDisabled();
    expect(screen.getByText("Restarting to apply the Manager update...")).toBeInTheDocument();
    apply.reject("No Manager update is ready to apply (logged to C:\\error.log)");
    await advance();
    expect(screen.getByText("Could not apply the Manager update: No Manager update is ready to apply (logged to C:\\error.log)")).toBeInTheDocument();
    await press(user, "Later");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it.each([
    ["prepare_installer_update", true, "Manager update check failed: offline"],
    ["get_pending_installer_update", false, "Could not read the pending Manager update: offline"],
  ])("a failing %s is reported in the Updates tab", async (command, auto, text) => {
    const native = typicalMachine()
      .on("get_settings", { auto_update: auto, run_on_startup: false, minimise_on_startup: false })
      .fail(command, "offline");
    const { user } = await renderPage(native);
    await press(user, "Settings");
    await user.click(screen.getByRole("tab", { name: "Updates" }));
    expect(screen.getByText(text)).toBeInTheDocument();
  });
});
