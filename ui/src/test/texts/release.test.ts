import { describe, expect, it } from "vitest";
import { branchColour, releaseProblemFor, versionLabel } from "../../texts/release";

describe("versionLabel", () => {
  it.each([
    ["1.3.0", null, "v1.3.0"],
    ["1.3.0", "", "v1.3.0"],
    ["1.3.0", "abcdef123", "v1.3.0 (build abcdef1)"],
    ["1.3.0", "abc", "v1.3.0 (build abc)"],
  ])("%s with build %j reads %s", (version, build, label) => {
    expect(versionLabel(version, build)).toBe(label);
  });
});

describe("branchColour", () => {
  it.each([
    ["production", "#4ade80"],
    ["rc", "#60a5fa"],
    ["beta", "#a78bfa"],
    ["alpha", "#f97316"],
    ["nightly", "#7B7C7F"],
    ["constructor", "#7B7C7F"],
    [null, "#7B7C7F"],
  ])("%s is %s", (code, colour) => {
    expect(branchColour(code)).toBe(colour);
  });
});

describe("releaseProblemFor", () => {
  it.each([
    [{ code: "release_manifest_invalid", message: "bad sha" }, "1.3.0", "Release v1.3.0 is unavailable", "Check for corrected release"],
    [{ code: "release_manifest_invalid", message: "bad sha" }, null, "Release unavailable", "Check for corrected release"],
    [{ code: "platform_release_unavailable", message: "no windows" }, "1.3.0", "No compatible build of v1.3.0 for this system", "Check for a compatible release"],
    [{ code: "platform_release_unavailable", message: "no windows" }, null, "No compatible release is available", "Check for a compatible release"],
    [{ code: "release_service_unavailable", message: "timed out" }, "1.3.0", "Could not load release information", "Retry release check"],
    ["plain failure", "1.3.0", "Could not load release information", "Retry release check"],
  ])("%j for %s is titled %s", (error, version, title, action) => {
    const problem = releaseProblemFor(error, version);
    expect(problem.title).toBe(title);
    expect(problem.actionLabel).toBe(action);
  });

  it.each([
    [{ code: "release_manifest_invalid", message: "file bin/x.dll: digest mismatch" }, "file bin/x.dll: digest mismatch"],
    [new Error("socket hang up"), "socket hang up"],
    ["Command fetch_manifest not found", "Command fetch_manifest not found"],
  ])("details of %j", (error, details) => {
    expect(releaseProblemFor(error, null).details).toBe(details);
  });
});
