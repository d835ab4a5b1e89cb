import type { Actions } from "../../flows/actions";
import type { State } from "../../state/model";
import { SettingInfo } from "./SettingInfo";

function AccountLine({ s }: { s: State }) {
  if (!s.steamConnection) {
    return (
      <span className="setting-desc">
        Sign in through Steam to link your account. Rovendal uses it to give testers access to test builds.
      </span>
    );
  }
  return (
    <>
      <span className="setting-desc">
        Connected as <b className="steam-persona">{s.steamConnection.persona_name || "your Steam account"}</b>
      </span>
      <span className="steam-id">SteamID64 {s.steamConnection.steam_id}</span>
    </>
  );
}

function SignInHelp({ s, a }: { s: State; a: Actions }) {
  return (
    <>
      <span className="installer-update-message" role="status">
        Finish signing in to Steam in your browser...
      </span>
      {s.signInUrl !== "" && (
        <span className="steam-link-help">
          Browser didn't open?
          <button type="button" className="steam-link-button" onClick={a.reopenSignIn}>
            Open again
          </button>
          <button type="button" className="steam-link-button" onClick={a.copySignInLink}>
            {s.linkCopied ? "Link copied" : "Copy link"}
          </button>
        </span>
      )}
    </>
  );
}

function AccountButtons({ s, a }: { s: State; a: Actions }) {
  if (s.steamBusy === "connecting") {
    return (
      <button type="button" className="btn btn-secondary game-log-button" onClick={a.cancelSteamConnect}>
        Cancel
      </button>
    );
  }
  const busy = s.steamBusy !== null;
  if (s.steamConnection) {
    return (
      <>
        <button type="button" className="btn btn-secondary game-log-button" disabled={busy} onClick={a.connectSteam}>
          Reconnect
        </button>
        <button type="button" className="btn btn-danger game-log-button" disabled={busy} onClick={a.disconnectSteam}>
          {s.steamBusy === "disconnecting" ? "Disconnecting..." : "Disconnect"}
        </button>
      </>
    );
  }
  return (
    <button type="button" className="btn btn-primary game-log-button" disabled={busy} onClick={a.connectSteam}>
      Connect Steam
    </button>
  );
}

export function AccountTab({ s, a }: { s: State; a: Actions }) {
  return (
    <>
      <div className="installer-update-setting">
        <SettingInfo name="Steam account">
          <AccountLine s={s} />
          {s.steamBusy === "connecting" && <SignInHelp s={s} a={a} />}
          {s.signInError !== "" && (
            <span className="installer-update-message" role="alert">
              {s.signInError}
            </span>
          )}
          {s.steamMessage !== "" && s.steamBusy === null && (
            <span className="installer-update-message" role="status">
              {s.steamMessage}
            </span>
          )}
        </SettingInfo>
        <AccountButtons s={s} a={a} />
      </div>
      <p className="settings-note">
        You sign in on Steam's own website. Rovendal Manager never sees your Steam password.
      </p>
    </>
  );
}
