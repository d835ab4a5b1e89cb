import { screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { listenerCount } from "../../bridge";
import { ATS, ETS2, installedRelease, production, snapshot, typicalMachine } from "../machine";
import { advance, press, renderPage } from "../page";

const percent = () => screen.getByText(/^\d+%$/).textContent;

describe("install", () => {
  it("shows live progress, installs with the release and folders, and cleans its listener up", async () => {
    const native = typicalMachine();
    const install = native.defer("install");
    const { user } = await renderPage(native);
    await press(user, "Install Rovendal");

    expect(screen.getByText("Preparing installation...")).toBeInTheDocument();
    expect(install.args).toEqual({ version: "1.3.0", branch: "production", buildId: null, ets2Path: ETS2, atsPath: null });
    expect(listenerCount("install_progress")).toBe(1);

    native.emit("install_progress", { file: "Rovendal.dll", file_index: 2, file_count: 5, downloaded: 10, total: 20, overall_percent: 41.6 });
    await advance();
    expect(screen.getByText("Downloading Rovendal.dll (2/5)...")).toBeInTheDocument();
    expect(percent()).toBe("42%");

    native.on("get_rollback_info", snapshot);
    install.resolve(installedRelease());
    await advance();
    expect(screen.getByText("Installation complete!")).toBeInTheDocument();
    expect(percent()).toBe("100%");
    expect(listenerCount("install_progress")).toBe(0);
    native.emit("install_progress", { file: "late.dll", file_index: 5, file_count: 5, downloaded: 1, total: 1, overall_percent: 99 });

    await advance(399);
    expect(screen.queryByText("Installation Complete")).not.toBeInTheDocument();
    await advance(1);
    expect(screen.getByText("Installation Complete")).toBeInTheDocument();
    expect(screen.getByText("Rovendal v1.3.0 (production) is ready.")).toBeInTheDocument();

    await press(user, "Done");
    expect(screen.getByText("Rovendal is up to date")).toBeInTheDocument();
    expect(screen.getByText("Rollback: v1.2.0")).toBeInTheDocument();
  });

  it("a repair of the installed release uses the install's texts", async () => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease()).on("install", installedRelease());
    const { user } = await renderPage(native);
    expect(screen.getByRole("button", { name: "Repair Rovendal" })).toHaveClass("btn-secondary");
    await press(user, "Repair Rovendal");
    await advance(400);
    expect(screen.getByText("Installation Complete")).toBeInTheDocument();
  });

  it.each([
    ["install", "Another Rovendal install or update is already running"],
    ["plugin:event|listen", "event listening is not allowed"],
  ])("a failing %s shows the error card and keeps the installed state", async (command, message) => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease("1.2.0")).fail(command, message);
    const { user } = await renderPage(native);
    await press(user, "Update to v1.3.0");
    expect(screen.getByText(`Installation failed: ${message}`)).toBeInTheDocument();
    expect(listenerCount("install_progress")).toBe(0);
  });

  it("a failing rollback refresh after an install is only logged", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const native = typicalMachine().on("install", installedRelease());
    const { user } = await renderPage(native);
    native.fail("get_rollback_info", "snapshot unreadable");
    await press(user, "Install Rovendal");
    await advance(400);
    expect(screen.getByText("Installation Complete")).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith("Could not refresh rollback information:", "snapshot unreadable");
  });

  it("Retry after a failed install reloads everything instead of installing again", async () => {
    const native = typicalMachine().fail("install", "disk full");
    const { user } = await renderPage(native);
    await press(user, "Install Rovendal");
    await press(user, "Retry");
    expect(native.callsOf("install")).toHaveLength(1);
    expect(native.callsOf("read_installed_metadata")).toHaveLength(2);
    expect(screen.getByRole("button", { name: "Install Rovendal" })).toBeInTheDocument();
  });
});

describe("rollback", () => {
  it("advances 10 every 120 ms up to 85, then restores and offers the restored branch's release", async () => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease()).on("get_rollback_info", snapshot);
    const rollback = native.defer("rollback");
    const { user } = await renderPage(native);
    await press(user, "Roll back");
    expect(screen.getByRole("dialog", { name: "Roll back to v1.2.0?" })).toBeInTheDocument();
    await press(user, "Restore v1.2.0");

    expect(screen.getByText("Restoring Rovendal v1.2.0...")).toBeInTheDocument();
    const seen: (string | null)[] = [];
    for (let i = 0; i < 10; i++) {
      await advance(120);
      seen.push(percent());
    }
    expect(seen).toEqual(["10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "85%", "85%"]);

    rollback.resolve(installedRelease("1.2.0"));
    await advance();
    expect(percent()).toBe("100%");
    await advance(400);
    expect(screen.getByText("Rollback Complete")).toBeInTheDocument();
    expect(
      screen.getByText("Rovendal v1.2.0 was restored. Automatic updates will skip v1.3.0, but a newer release can still install normally."),
    ).toBeInTheDocument();
    expect(native.callsOf("fetch_manifest").at(-1)).toEqual({ branch: "production" });

    await press(user, "Done");
    expect(screen.getByText("Update available")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Roll back" })).not.toBeInTheDocument();
    expect(screen.queryByText(/^Rollback: /)).not.toBeInTheDocument();
  });

  it("jumps to 100 when the answer comes first, and a failure shows the error card", async () => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease()).on("get_rollback_info", snapshot);
    const rollback = native.defer("rollback");
    const { user } = await renderPage(native);
    await press(user, "Roll back");
    await press(user, "Restore v1.2.0");
    await advance(240);
    expect(percent()).toBe("20%");
    rollback.reject("Rollback stopped while running: Euro Truck Simulator 2");
    await advance(1000);
    expect(screen.getByText("Rollback failed: Rollback stopped while running: Euro Truck Simulator 2")).toBeInTheDocument();
  });
});

describe("uninstall", () => {
  it("advances 15 every 150 ms, never above 85, then returns to the set-up card with tester mode off", async () => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease("1.4.0-beta.2", "beta"));
    const uninstall = native.defer("uninstall");
    const { user } = await renderPage(native);
    await press(user, "Kestrane Technologies");
    await press(user, "Enable");
    await press(user, "Uninstall");
    expect(screen.getByRole("dialog", { name: "Uninstall Rovendal?" })).toBeInTheDocument();
    await press(user, "Uninstall Rovendal");

    expect(uninstall.args).toEqual({ ets2Path: ETS2, atsPath: null });
    const seen: (string | null)[] = [];
    for (let i = 0; i < 7; i++) {
      await advance(150);
      seen.push(percent());
    }
    expect(seen).toEqual(["15%", "30%", "45%", "60%", "75%", "85%", "85%"]);

    uninstall.resolve(null);
    await advance();
    expect(screen.getByText("Rovendal removed.")).toBeInTheDocument();
    await advance(400);
    expect(screen.getByText("Set up Rovendal")).toBeInTheDocument();
    expect(native.callsOf("fetch_manifest").at(-1)).toEqual({ branch: production.code });
    await press(user, "Kestrane Technologies");
    expect(screen.getByRole("dialog", { name: "Enable testers/developer mode?" })).toBeInTheDocument();
  });

  it("a failure keeps the installation and shows the error card", async () => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease()).fail("uninstall", "Uninstall stopped while running: Rovendal");
    const { user } = await renderPage(native);
    await press(user, "Uninstall");
    await press(user, "Uninstall Rovendal");
    await advance(2000);
    expect(screen.getByText("Uninstall failed: Uninstall stopped while running: Rovendal")).toBeInTheDocument();
  });
});

describe("migration", () => {
  const legacyMachine = () => typicalMachine().on("detect_v1_installation", true).on("detect_game_paths", { ets2: null, ats: null });

  it("asks for a game folder first, then removes the old installation and installs", async () => {
    const native = legacyMachine();
    const { user } = await renderPage(native);
    await press(user, "Update now");
    const migrate = screen.getByRole("button", { name: "Migrate to v1.3.0" });
    expect(migrate).toBeDisabled();

    native.on("plugin:dialog|open", ATS).on("install", installedRelease());
    await press(user, "Select ATS folder");
    expect(native.callsOf("plugin:dialog|open")[0]).toMatchObject({ directory: true, title: "Select American Truck Simulator folder" });
    expect(screen.queryByText(/Select the folder for at least one installed game/)).not.toBeInTheDocument();

    native.on("remove_v1_installation", null);
    await press(user, "Migrate to v1.3.0");
    await advance(400);
    expect(native.callsOf("install")).toEqual([{ version: "1.3.0", branch: "production", buildId: null, ets2Path: null, atsPath: ATS }]);
    expect(screen.getByText("Installation Complete")).toBeInTheDocument();
    await press(user, "Done");
    expect(screen.queryByText(/An older version of Rovendal is installed/)).not.toBeInTheDocument();
  });

  it("a failed removal closes the dialog and shows the error card", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const native = legacyMachine().on("detect_game_paths", { ets2: ETS2, ats: null }).fail("remove_v1_installation", "Migration stopped while running: Euro Truck Simulator 2");
    const { user } = await renderPage(native);
    await press(user, "Migrate to v1.3.0");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(screen.getByText("Could not remove the old Rovendal installation: Migration stopped while running: Euro Truck Simulator 2")).toBeInTheDocument();
    expect(native.callsOf("install")).toHaveLength(0);
  });

  it("cannot start while a game runs", async () => {
    const native = legacyMachine().on("detect_game_paths", { ets2: ETS2, ats: null }).on("check_games_running", ["Euro Truck Simulator 2", "American Truck Simulator"]);
    await renderPage(native);
    expect(screen.getByText("Close Euro Truck Simulator 2 and American Truck Simulator before migrating.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Migrate to v1.3.0" })).toBeDisabled();
  });
});
