// A Manager update as the release store publishes it, made at run time with the real tools:
// openssl makes a code-signing root and certificate, osslsigncode signs a small Windows program.
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const MAKER_SIGNER = "CN=Kestrane Technologies Limited, O=Kestrane Technologies Limited, C=GB";
const MAKER_SUBJECT = "/C=GB/O=Kestrane Technologies Limited/CN=Kestrane Technologies Limited";

function run(program, args) {
  const ran = spawnSync(program, args, { encoding: "utf8" });
  if (ran.status !== 0) throw new Error(`${program} ${args[0]} failed: ${ran.stdout}${ran.stderr}`);
}

/** A minimal 64-bit Windows program: DOS and PE headers and one code section holding "ret". */
export function smallPeFile() {
  const image = Buffer.alloc(0x400);
  image.write("MZ", 0, "latin1");
  image.writeUInt32LE(0x40, 0x3c);
  image.write("PE\0\0", 0x40, "latin1");
  const coff = 0x44;
  image.writeUInt16LE(0x8664, coff);
  image.writeUInt16LE(1, coff + 2);
  image.writeUInt16LE(240, coff + 16);
  image.writeUInt16LE(0x22, coff + 18);
  const optional = coff + 20;
  image.writeUInt16LE(0x20b, optional);
  image.writeUInt32LE(0x1000, optional + 16);
  image.writeUInt32LE(0x40000000, optional + 24);
  image.writeUInt32LE(1, optional + 28);
  image.writeUInt32LE(0x1000, optional + 32);
  image.writeUInt32LE(0x200, optional + 36);
  image.writeUInt16LE(6, optional + 48);
  image.writeUInt32LE(0x2000, optional + 56);
  image.writeUInt32LE(0x200, optional + 60);
  image.writeUInt16LE(3, optional + 68);
  image.writeUInt32LE(16, optional + 108);
  const section = optional + 240;
  image.write(".text", section, "latin1");
  image.writeUInt32LE(0x200, section + 8);
  image.writeUInt32LE(0x1000, section + 12);
  image.writeUInt32LE(0x200, section + 16);
  image.writeUInt32LE(0x200, section + 20);
  image.writeUInt32LE(0x60000020, section + 36);
  image[0x200] = 0xc3;
  return image;
}

/**
 * Makes a root and the maker's code-signing certificate, and the signed setup program of
 * `version`. Answers the roots file, the setup's bytes and the routes that publish it.
 */
export function makeManagerUpdate({ version = "1.3.0", signed = true } = {}) {
  const folder = mkdtempSync(join(tmpdir(), "rovendal-signing-"));
  const at = (name) => join(folder, name);
  writeFileSync(
    at("ext.cnf"),
    "[root]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n" +
      "[signer]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n",
  );
  run("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", at("root.key"), "-out", at("root.pem"),
    "-days", "3", "-subj", "/CN=Journey Code Root", "-addext", "basicConstraints=critical,CA:TRUE",
    "-addext", "keyUsage=critical,keyCertSign,cRLSign"]);
  run("openssl", ["req", "-newkey", "rsa:2048", "-nodes", "-keyout", at("maker.key"), "-out", at("maker.csr"),
    "-subj", MAKER_SUBJECT]);
  run("openssl", ["x509", "-req", "-in", at("maker.csr"), "-CA", at("root.pem"), "-CAkey", at("root.key"),
    "-CAcreateserial", "-out", at("maker.pem"), "-days", "3", "-extfile", at("ext.cnf"), "-extensions", "signer"]);
  writeFileSync(at("unsigned.exe"), smallPeFile());
  let setup = readFileSync(at("unsigned.exe"));
  if (signed) {
    run("osslsigncode", ["sign", "-certs", at("maker.pem"), "-key", at("maker.key"), "-h", "sha256",
      "-in", at("unsigned.exe"), "-out", at("signed.exe")]);
    setup = readFileSync(at("signed.exe"));
  }
  const filename = `Rovendal.Installer_${version}_x64-setup.exe`;
  const setupPath = `/public/installer/windows/${version}/x64/${filename}`;
  const index = {
    version,
    released_at: "2026-12-01T10:00:00Z",
    platforms: {
      windows: {
        x64: {
          filename,
          url: `{origin}${setupPath}`,
          size: setup.length,
          sha256: createHash("sha256").update(setup).digest("hex"),
        },
      },
    },
  };
  return {
    folder,
    roots: at("root.pem"),
    setup,
    routes: [
      { path: "/public/installer/latest.json", response: { json: index } },
      {
        path: setupPath,
        response: { content_type: "application/octet-stream", body_base64: setup.toString("base64") },
      },
    ],
  };
}
