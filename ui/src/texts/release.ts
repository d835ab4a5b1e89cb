// Labels of releases and branches, and the problems shown when no release can be offered.
import type { ReleaseProblem } from "../state/model";

export function versionLabel(version: string, buildId?: string | null): string {
  return typeof buildId === "string" && buildId !== ""
    ? `v${version} (build ${buildId.slice(0, 7)})`
    : `v${version}`;
}

const BRANCH_COLOURS: Record<string, string> = {
  production: "#4ade80",
  rc: "#60a5fa",
  beta: "#a78bfa",
  alpha: "#f97316",
};

export function branchColour(code: string | null | undefined): string {
  return (code && Object.hasOwn(BRANCH_COLOURS, code) && BRANCH_COLOURS[code]) || "#7B7C7F";
}

export const emptyServiceProblem: ReleaseProblem = {
  title: "No release is currently available",
  message:
    "The Rovendal team has not published an installable release. Existing installations can still be managed below.",
  details: "The release service returned no active versions.",
  actionLabel: "Check for a release",
};

function problemDetails(error: unknown): string {
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

function problemCode(error: unknown): string | null {
  if (error && typeof error === "object" && typeof (error as { code?: unknown }).code === "string") {
    return (error as { code: string }).code;
  }
  return null;
}

export function releaseProblemFor(error: unknown, version: string | null): ReleaseProblem {
  const details = problemDetails(error);
  switch (problemCode(error)) {
    case "release_manifest_invalid":
      return {
        title: version ? `Release v${version} is unavailable` : "Release unavailable",
        message:
          "The published release configuration is incompatible with this version of Rovendal Manager. The Rovendal team must correct it before this release can be installed. Checking again will only help after the release has been corrected.",
        details,
        actionLabel: "Check for corrected release",
      };
    case "platform_release_unavailable":
      return {
        title: version
          ? `No compatible build of v${version} for this system`
          : "No compatible release is available",
        message:
          "Rovendal has not published a release for this operating system or game architecture yet. Nothing has been changed. Check again later.",
        details,
        actionLabel: "Check for a compatible release",
      };
    default:
      return {
        title: "Could not load release information",
        message:
          "Check your connection and try again. If this continues, contact the Rovendal team. Your installed version has not been changed by this check.",
        details,
        actionLabel: "Retry release check",
      };
  }
}
