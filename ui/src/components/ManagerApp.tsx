// The page's one stateful component: it owns the state, runs the standing rules and lays out the
// frame. Every other component only shows what it is given.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { createActions } from "../flows/actions";
import { createFlowContext, stopProgressTimer } from "../flows/context";
import * as standing from "../flows/standing";
import { startUp } from "../flows/startup";
import { derive } from "../state/derived";
import { initialState } from "../state/model";
import { createStore } from "../state/store";
import { AppFooter } from "./AppFooter";
import { AppHeader } from "./AppHeader";
import { Dialogs } from "./Dialogs";
import { IdleView } from "./main/IdleView";
import { ErrorView, InstallingView, SuccessView } from "./main/ResultViews";
import { SettingsView } from "./settings/SettingsView";

export function ManagerApp() {
  const [store] = useState(() => createStore(initialState()));
  const ctx = useMemo(() => createFlowContext(store), [store]);
  const a = useMemo(() => createActions(ctx), [ctx]);
  const s = useSyncExternalStore(store.subscribe, store.get);
  const d = derive(s);

  useEffect(() => {
    void startUp(ctx);
    const stops = [
      standing.listenForSignInUrl(ctx),
      standing.checkLegacyOnFocus(ctx),
      standing.pollRunningGames(ctx),
      standing.closeBranchMenuOnOutsidePress(ctx),
    ];
    return () => {
      stops.forEach((stop) => stop());
      stopProgressTimer(ctx);
    };
  }, [ctx]);

  useEffect(() => {
    if (!s.testerMode && s.settingsTab === "account") ctx.set({ settingsTab: "general" });
  }, [ctx, s.testerMode, s.settingsTab]);

  useEffect(() => {
    if (s.settingsOpen) standing.readSteamConnection(ctx);
  }, [ctx, s.settingsOpen]);

  const installedVersion = s.installed?.version;
  const installedBranch = s.installed?.branch;
  useEffect(() => {
    if (!s.settingsOpen) return;
    return standing.readTrackerSettings(ctx);
  }, [ctx, s.settingsOpen, installedVersion, installedBranch]);

  useEffect(() => standing.checkCompatibilitySoon(ctx), [ctx, s.gamePaths.ets2, s.gamePaths.ats]);

  return (
    <div className="app">
      <div className="bg-grid" />
      <div className="bg-glow" />
      <Dialogs s={s} d={d} a={a} />
      <AppHeader
        view={s.view}
        releaseVersion={s.release?.version ?? null}
        settingsOpen={s.settingsOpen}
        onToggleSettings={a.toggleSettings}
      />
      <main className="card">
        <CardBody s={s} d={d} a={a} />
      </main>
      <AppFooter installerVersion={s.installerVersion} onOpenSite={a.openSite} onTesterMode={a.openTesterConfirm} />
    </div>
  );
}

function CardBody({ s, d, a }: Parameters<typeof SettingsView>[0]) {
  if (s.settingsOpen) return <SettingsView s={s} d={d} a={a} />;
  switch (s.view) {
    case "error":
      return <ErrorView message={s.errorMessage} onRetry={a.retry} />;
    case "success":
      return <SuccessView title={s.successTitle} message={s.successMessage} onDone={a.done} />;
    case "installing":
      return <InstallingView statusText={s.statusText} progress={s.progress} />;
    default:
      return <IdleView s={s} d={d} a={a} />;
  }
}
