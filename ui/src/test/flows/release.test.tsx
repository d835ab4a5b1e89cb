import { screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { createFlowContext } from "../../flows/context";
import { chooseBranch } from "../../flows/release";
import { initialState } from "../../state/model";
import { createStore } from "../../state/store";
import { alpha, beta, installedRelease, production, typicalMachine } from "../machine";
import { advance, press, renderPage } from "../page";

async function openChannelSelector(user: Parameters<typeof press>[0]) {
  await press(user, "Kestrane Technologies");
  await press(user, "Enable");
  await press(user, "Settings");
  await user.click(screen.getByRole("tab", { name: "Updates" }));
  await press(user, /Release channel/);
}

describe("branch list", () => {
  it("passes over an installed branch without a release and offers the first that has one", async () => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease("0.9.0", "alpha"));
    await renderPage(native);
    expect(native.callsOf("fetch_manifest")).toEqual([{ branch: "production" }]);
    expect(screen.getByRole("button", { name: "Switch to Production & Install" })).toBeInTheDocument();
  });

  it("without any installable branch shows the empty-service problem and lists every branch as unavailable", async () => {
    const native = typicalMachine().on("fetch_branches", {
      branches: { available: [{ ...production, latest_version: null }, alpha] },
    });
    const { user } = await renderPage(native);
    const problem = screen.getByRole("alert");
    expect(within(problem).getByText("No release is currently available")).toBeInTheDocument();
    expect(within(problem).getByText("The release service returned no active versions.")).toBeInTheDocument();
    await openChannelSelector(user);
    expect(screen.getByRole("button", { name: "Release channel" })).toHaveTextContent("Select branch");
    expect(screen.getAllByText("unavailable")).toHaveLength(2);
  });

  it("a manifest that fails validation names the version and keeps the native message as details", async () => {
    const native = typicalMachine().fail("fetch_manifest", {
      code: "release_manifest_invalid",
      message: "file `Rovendal.dll` has an invalid SHA-256",
    });
    const { user } = await renderPage(native);
    expect(screen.getByText("Release v1.3.0 is unavailable")).toBeInTheDocument();
    expect(screen.getByText("file `Rovendal.dll` has an invalid SHA-256")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Release unavailable" })).toBeDisabled();

    native.on("fetch_manifest", { version: "1.3.0", branch: "production", build_id: null });
    await press(user, "Check for corrected release");
    expect(native.callsOf("fetch_branches")).toHaveLength(2);
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Install Rovendal" })).toBeEnabled();
  });

  it("a failed branch list titles the problem without a version", async () => {
    const native = typicalMachine();
    const { user } = await renderPage(native);
    native.fail("fetch_branches", { code: "platform_release_unavailable", message: "no windows build" });
    await press(user, "Settings");
    await user.click(screen.getByRole("tab", { name: "Updates" }));
    await press(user, /Check for updates/, 1);
    expect(screen.getByText("No compatible release is available: " + "Rovendal has not published a release for this operating system or game architecture yet. Nothing has been changed. Check again later.")).toBeInTheDocument();
  });
});

describe("release channel selector", () => {
  it("loads the chosen branch's release; the selected branch and unavailable ones change nothing", async () => {
    const native = typicalMachine().on("read_installed_metadata", installedRelease());
    const { user } = await renderPage(native);
    await openChannelSelector(user);
    const menu = screen.getByRole("listbox");
    expect(within(menu).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "Productionv1.3.0Stable releases for everyone",
      "Betav1.4.0-beta.2Early builds for testers",
      "AlphaunavailableNightly builds",
    ]);
    await user.click(within(menu).getByRole("option", { name: /Production/ }));
    await user.click(within(menu).getByRole("option", { name: /Alpha/ }));
    await advance();
    expect(native.callsOf("fetch_manifest")).toHaveLength(1);
    expect(screen.getByRole("listbox")).toBeInTheDocument();

    await user.click(within(menu).getByRole("option", { name: /Beta/ }));
    await advance();
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
    expect(native.callsOf("fetch_manifest").at(-1)).toEqual({ branch: beta.code });
    await press(user, "Settings");
    expect(screen.getByRole("button", { name: "Switch to Beta & Install" })).toBeInTheDocument();
  });

  it("closes on a press outside it", async () => {
    const { user } = await renderPage(typicalMachine());
    await openChannelSelector(user);
    await user.click(screen.getByText("Release channel"));
    expect(screen.getByRole("listbox")).toBeInTheDocument();
    await user.click(screen.getByRole("heading", { name: "Settings" }));
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
  });

  it("works only while the card is idle: a choice during an install neither loads a release nor hides the result", async () => {
    const native = typicalMachine();
    const install = native.defer("install");
    const { user } = await renderPage(native);
    await openChannelSelector(user);
    await press(user, "Settings");
    await press(user, "Install Rovendal");
    await press(user, "Settings");
    expect(screen.getByRole("button", { name: "Release channel" })).toBeDisabled();

    install.resolve(installedRelease());
    await advance(400);
    await press(user, "Settings");
    expect(screen.getByText("Installation Complete")).toBeInTheDocument();
    expect(native.callsOf("fetch_manifest")).toHaveLength(1);
  });
});

describe("branch choice outside the idle card", () => {
  it.each(["installing", "success", "error", "loading"] as const)(
    "while the card is %s changes neither the card nor the offer",
    async (view) => {
      const native = typicalMachine().install();
      const store = createStore({ ...initialState(), view, selectedBranch: production, branchMenuOpen: true });
      await chooseBranch(createFlowContext(store), beta);
      expect(store.get()).toMatchObject({ view, selectedBranch: production, branchMenuOpen: true });
      expect(native.callsOf("fetch_manifest")).toHaveLength(0);
    },
  );
});
