import { screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { installedRelease, typicalMachine } from "../machine";
import { advance, press, renderPage } from "../page";

const toggle = (name: string) => screen.getByRole("switch", { name });

async function openTab(user: Parameters<typeof press>[0], tab: string) {
  await press(user, "Settings");
  await user.click(screen.getByRole("tab", { name: tab }));
  await advance();
}

describe("general switches", () => {
  it("turning auto-update off switches the other two off and disables them at once; back on leaves them off", async () => {
    const native = typicalMachine();
    const save = native.defer("set_auto_update");
    const { user } = await renderPage(native);
    await openTab(user, "General");
    expect(toggle("Run on startup")).toHaveAttribute("aria-checked", "true");

    await user.click(toggle("Auto-update"));
    expect(save.args).toEqual({ enabled: false });
    expect(toggle("Auto-update")).toHaveAttribute("aria-checked", "false");
    expect(toggle("Run on startup")).toHaveAttribute("aria-checked", "false");
    expect(toggle("Run on startup")).toBeDisabled();
    expect(screen.getAllByText("— requires auto-update")).toHaveLength(2);
    save.resolve(null);
    await advance();

    native.on("set_auto_update", null);
    await user.click(toggle("Auto-update"));
    await advance();
    expect(toggle("Run on startup")).toHaveAttribute("aria-checked", "false");
    expect(toggle("Run on startup")).toBeEnabled();
  });

  it.each([
    ["Auto-update", "set_auto_update", "Could not update auto-update settings"],
    ["Run on startup", "set_run_on_startup", "Could not update startup settings"],
    ["Minimise on startup", "set_minimise_on_startup", "Could not update minimise settings"],
  ])("a failing %s switch is put back and reported on the error card once the panel closes", async (name, command, text) => {
    const native = typicalMachine().fail(command, "Access is denied. (os error 5)");
    const { user } = await renderPage(native);
    await openTab(user, "General");
    const before = toggle(name).getAttribute("aria-checked");
    await user.click(toggle(name));
    await advance();
    expect(toggle(name)).toHaveAttribute("aria-checked", before);
    await press(user, "Back");
    expect(screen.getByText(`${text}: Access is denied. (os error 5)`)).toBeInTheDocument();
  });

  it("a failing switch during an install is shown in the General tab and leaves the install's card alone", async () => {
    const native = typicalMachine().fail("set_run_on_startup", "registry locked");
    const install = native.defer("install");
    const { user } = await renderPage(native);
    await press(user, "Install Rovendal");
    await openTab(user, "General");
    await user.click(toggle("Run on startup"));
    await advance();
    expect(screen.getByRole("alert")).toHaveTextContent("Could not update startup settings: registry locked");
    expect(toggle("Run on startup")).toHaveAttribute("aria-checked", "true");

    install.resolve(installedRelease());
    await advance(400);
    await press(user, "Back");
    expect(screen.getByText("Installation Complete")).toBeInTheDocument();
  });
});

describe("updates tab", () => {
  it("the tracker check reads the installed release and reports it current without offering a view", async () => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease());
    const { user } = await renderPage(native);
    await openTab(user, "Updates");
    expect(screen.getByText("Installed version v1.3.0 (production)")).toBeInTheDocument();
    const branches = native.defer("fetch_branches");
    await press(user, "Check for updates", 1);
    expect(screen.getByText("Checking for tracker updates...")).toBeInTheDocument();
    expect(screen.getAllByRole("button", { name: "Checking..." })[0]).toBeDisabled();
    branches.resolve({ branches: { available: [{ code: "production", name: "Production", description: "", latest_version: "1.3.0" }] } });
    await advance();
    expect(screen.getByText("The Rovendal Tracker is up to date.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "View update" })).not.toBeInTheDocument();
  });

  it("a found update offers View update, which closes the panel", async () => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease("1.2.0"));
    const { user } = await renderPage(native);
    await openTab(user, "Updates");
    await press(user, "Check for updates", 1);
    expect(screen.getByText("Tracker v1.3.0 is available.")).toBeInTheDocument();
    await press(user, "View update");
    expect(screen.getByRole("button", { name: "Update to v1.3.0" })).toBeInTheDocument();
  });

  it("the tracker check is disabled during an operation, and its failure is shown", async () => {
    const native = typicalMachine();
    const install = native.defer("install");
    const { user } = await renderPage(native);
    await press(user, "Install Rovendal");
    await openTab(user, "Updates");
    expect(screen.getAllByRole("button", { name: "Check for updates" })[1]).toBeDisabled();
    install.reject("cancelled");
    await advance();
    await press(user, "Back");
    await press(user, "Retry");
    await openTab(user, "Updates");
    native.fail("read_installed_metadata", "state folder unreadable");
    await press(user, "Check for updates", 1);
    expect(screen.getByText("Could not check tracker updates: state folder unreadable")).toBeInTheDocument();
  });

  it("the Manager check says when the Manager is current", async () => {
    const native = typicalMachine();
    const check = native.defer("prepare_installer_update");
    const { user } = await renderPage(native);
    check.resolve(null);
    await openTab(user, "Updates");
    expect(screen.queryByText("Rovendal Manager is up to date.")).not.toBeInTheDocument();
    const second = native.defer("prepare_installer_update");
    await press(user, "Check for updates", 0);
    expect(screen.getByText("Checking for Manager updates...")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Checking..." })).toBeDisabled();
    second.resolve(null);
    await advance();
    expect(screen.getByText("Rovendal Manager is up to date.")).toBeInTheDocument();
  });
});

describe("support tab: stored jobs and logs folder", () => {
  it.each([
    [false, 0, null],
    [true, 0, "No stored Rovendal job data was found."],
    [true, 2, "Stored job data deleted for 2 games."],
  ])("confirmed %s with %i deleted reads %s", async (yes, count, text) => {
    const native = typicalMachine().on("plugin:dialog|confirm", yes).on("delete_stored_job_data", count);
    const { user } = await renderPage(native);
    await openTab(user, "Support");
    await press(user, "Delete stored jobs");
    expect(native.callsOf("plugin:dialog|confirm")[0].message).toMatch(/^Delete all locally stored Rovendal jobs\?/);
    expect(native.callsOf("delete_stored_job_data")).toHaveLength(yes ? 1 : 0);
    if (text) expect(screen.getByRole("alert")).toHaveTextContent(text);
    else expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("reports failures of the deletion and of the logs folder", async () => {
    const native = typicalMachine()
      .on("plugin:dialog|confirm", true)
      .fail("delete_stored_job_data", "Stored jobs cannot be deleted while running: Euro Truck Simulator 2")
      .fail("open_tracker_log_directory", "Access is denied.");
    const { user } = await renderPage(native);
    await openTab(user, "Support");
    await press(user, "Delete stored jobs");
    expect(screen.getByRole("alert")).toHaveTextContent("Could not delete stored Rovendal jobs: Stored jobs cannot be deleted while running: Euro Truck Simulator 2");
    await press(user, "Open logs folder");
    expect(screen.getByRole("alert")).toHaveTextContent("Could not open the Rovendal log folder: Access is denied.");
  });
});

describe("tabs", () => {
  it("lists five tabs without tester mode and falls back to General when tester mode ends on Account", async () => {
    const { user } = await renderPage(typicalMachine());
    await press(user, "Settings");
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["General", "Updates", "Tracker", "Game logs", "Support"]);
    await press(user, "Settings");
    await press(user, "Kestrane Technologies");
    await press(user, "Enable");
    await openTab(user, "Account");
    expect(screen.getByRole("tab", { name: "Account" })).toHaveAttribute("aria-selected", "true");
    await press(user, "Kestrane Technologies");
    expect(screen.getByText("Are you sure you want to disable testers/developer mode?")).toBeInTheDocument();
    await press(user, "Disable");
    expect(screen.getByRole("tab", { name: "General" })).toHaveAttribute("aria-selected", "true");
  });
});
