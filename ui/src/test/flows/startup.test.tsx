import { screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { advance, press, renderPage } from "../page";
import { ETS2, installedRelease, logsFound, typicalMachine } from "../machine";


describe("start-up", () => {
  it("offers the latest production release for the detected game", async () => {
    const { native } = await renderPage(typicalMachine());
    expect(screen.getByText("Set up Rovendal")).toBeInTheDocument();
    expect(screen.getByText("Choose your games below, then install Rovendal v1.3.0.")).toBeInTheDocument();
    expect(screen.getByText("v1.3.0")).toHaveClass("badge-version");
    expect(screen.getByLabelText(/Euro Truck Simulator 2/)).toHaveValue(ETS2);
    expect(screen.getByText("Auto-detected")).toBeInTheDocument();
    expect(screen.getByText("Not found")).toHaveClass("missing-badge");
    expect(screen.getByRole("button", { name: "Install Rovendal" })).toBeEnabled();
    expect(screen.getByText("Manager v1.2.2")).toBeInTheDocument();
    expect(native.callsOf("fetch_manifest")).toEqual([{ branch: "production" }]);
  });

  it("shows Connecting... and disables the buttons while the branch list loads", async () => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease());
    const branches = native.defer("fetch_branches");
    await renderPage(native);
    expect(screen.getByText("Connecting...")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Release unavailable" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Uninstall" })).toBeDisabled();
    branches.reject({ code: "release_service_unavailable", message: "down" });
    await advance();
    expect(screen.queryByText("Connecting...")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Uninstall" })).toBeEnabled();
  });

  it.each([
    "read_installed_metadata",
    "get_rollback_info",
    "get_settings",
    "detect_game_paths",
    "get_game_log_paths",
    "get_installer_version",
    "detect_v1_installation",
  ])("a failing %s shows the start-up error card and loads no branches", async (command) => {
    const native = typicalMachine().fail(command, "Access is denied. (os error 5) (logged to C:\\error.log)");
    await renderPage(native);
    expect(
      screen.getByText("Could not start Rovendal Manager: Access is denied. (os error 5) (logged to C:\\error.log)"),
    ).toBeInTheDocument();
    expect(native.callsOf("fetch_branches")).toHaveLength(0);
  });

  it("goes on with the Windows defaults when the platform information cannot be read", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await renderPage(typicalMachine().fail("get_platform_info", "boom"));
    expect(screen.getByText("Set up Rovendal")).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith("Could not read platform information:", "boom");
  });

  it("Retry runs the whole start-up again", async () => {
    const native = typicalMachine().fail("get_settings", "registry unavailable");
    const { user } = await renderPage(native);
    native.on("get_settings", { auto_update: false, run_on_startup: false, minimise_on_startup: false });
    await press(user, "Retry");
    expect(screen.getByText("Set up Rovendal")).toBeInTheDocument();
    expect(native.callsOf("detect_game_paths")).toHaveLength(2);
    expect(native.callsOf("get_pending_installer_update")).toHaveLength(1);
  });

  it("opens the game-log prompt when a detected game has no log", async () => {
    const native = typicalMachine().on("get_game_log_paths", {
      ...logsFound,
      ets2: { path: null, source: "not-found", exists: false },
    });
    await renderPage(native);
    expect(screen.getByRole("dialog", { name: "Game log location needed" })).toBeInTheDocument();
    expect(screen.getByText("game.log.txt was not found")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save & Close" })).toBeDisabled();
  });

  it("offers the migration when a legacy installation and a game are found, without the log prompt", async () => {
    const native = typicalMachine()
      .on("detect_v1_installation", true)
      .on("get_game_log_paths", { ...logsFound, ets2: { path: null, source: "not-found", exists: false } });
    await renderPage(native);
    expect(screen.getByRole("dialog", { name: "Old Version Detected" })).toBeInTheDocument();
    expect(screen.queryByRole("dialog", { name: "Game log location needed" })).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Migrate to v1.3.0" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Install Rovendal" })).toBeDisabled();
  });
});
