// The support package: preflight, save dialog, package and showing it.
import * as api from "../api/commands";
import { dialog, paths } from "../bridge";
import { errorText } from "../texts/errors";
import { diagnosticPackageFileName } from "../texts/support";
import type { FlowContext } from "./context";

export async function startSupportPackage(ctx: FlowContext): Promise<void> {
  if (ctx.get().diagnosticBusy) return;
  ctx.set({ diagnosticBusy: "checking", diagnosticError: "", packageResult: null });
  try {
    const preflight = await api.getDiagnosticPreflight();
    ctx.set({ staleLogsAccepted: false, preflight });
  } catch (error) {
    ctx.set({ diagnosticError: `Could not check the diagnostic logs: ${errorText(error)}` });
  } finally {
    ctx.set({ diagnosticBusy: null });
  }
}

async function defaultPackagePath(): Promise<string> {
  const name = diagnosticPackageFileName(new Date());
  try {
    return await paths.join(await paths.desktopDir(), name);
  } catch {
    return name;
  }
}

export async function saveSupportPackage(ctx: FlowContext): Promise<void> {
  const { preflight, diagnosticBusy } = ctx.get();
  if (!preflight || diagnosticBusy) return;
  let destination: string | null;
  try {
    destination = await dialog.save({
      title: "Save Rovendal diagnostic package",
      defaultPath: await defaultPackagePath(),
      filters: [{ name: "ZIP archive", extensions: ["zip"] }],
    });
  } catch (error) {
    ctx.set({ diagnosticError: `Could not open the save dialog: ${errorText(error)}` });
    return;
  }
  if (!destination) return;
  ctx.set({ diagnosticBusy: "saving", diagnosticError: "" });
  try {
    const packageResult = await api.createDiagnosticPackage(destination, preflight.logs_stale);
    ctx.set({ packageResult, preflight: null });
  } catch (error) {
    ctx.set({ diagnosticError: `Could not create the diagnostic package: ${errorText(error)}` });
  } finally {
    ctx.set({ diagnosticBusy: null });
  }
}

export function acceptStaleLogs(ctx: FlowContext): Promise<void> {
  ctx.set({ staleLogsAccepted: true });
  return saveSupportPackage(ctx);
}

export function closeSupportPackage(ctx: FlowContext): void {
  ctx.set({ preflight: null, diagnosticError: "" });
}

export async function revealSupportPackage(ctx: FlowContext): Promise<void> {
  try {
    await api.revealDiagnosticPackage();
  } catch (error) {
    ctx.set({ diagnosticError: `Could not open the folder: ${errorText(error)}` });
  }
}
