#!/usr/bin/env bash
# Seeds an emulated Windows machine the way a player's PC looks when Rovendal Manager was set up on
# it: Steam with Euro Truck Simulator 2 in its own folder and American Truck Simulator in a second
# library on D:, both games' executables and logs, and the Manager registered by its setup.
#
#   tools/demo/seed-machine.sh ROOT
#
# Everything goes through rovendal-machine (ROVENDAL_MACHINE_TOOL, default the dev build's), except
# plugging in drive D:, which is a folder beside drive_c.
# Prints the variables a program on this machine needs, one NAME=VALUE per line:
#   ROVENDAL_MACHINE_ROOT  the machine root
#   ROVENDAL_SELF_EXE      the registered installer executable (the program runs as it)
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 MACHINE_ROOT" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/../.." && pwd)
tool=${ROVENDAL_MACHINE_TOOL:-$repo/build/dev/tools/rovendal-machine/rovendal-machine}
if [ ! -x "$tool" ]; then
  echo "seed-machine: $tool is not built" >&2
  exit 1
fi
mkdir -p "$1"
root=$(cd "$1" && pwd)

machine() { "$tool" --root "$root" "$@"; }
reg_add() { machine reg add "$@" /f >/dev/null; }
# write WINPATH TEXT: a file with that text (parents created).
write() { printf '%s' "$2" | machine write "$1"; }

steam='C:\Program Files (x86)\Steam'
library='D:\SteamLibrary'
ets2="$steam\\steamapps\\common\\Euro Truck Simulator 2"
ats="$library\\steamapps\\common\\American Truck Simulator"

# --- Steam ---------------------------------------------------------------------------------------
# Steam writes its per-user path in lower case with forward slashes; the 32-bit view holds the
# machine-wide one.
reg_add 'HKCU\Software\Valve\Steam' /v SteamPath /t REG_SZ /d 'c:/program files (x86)/steam'
reg_add 'HKCU\Software\Valve\Steam' /v SteamExe /t REG_SZ /d 'c:/program files (x86)/steam/steam.exe'
reg_add 'HKLM\SOFTWARE\Valve\Steam' /v InstallPath /t REG_SZ /d "$steam" /reg:32
write "$steam\\steam.exe" 'MZ stand-in for steam.exe'

write "$steam\\steamapps\\libraryfolders.vdf" "$(cat <<'VDF'
"libraryfolders"
{
	"0"
	{
		"path"		"C:\\Program Files (x86)\\Steam"
		"label"		""
		"contentid"		"7215049262331046219"
		"totalsize"		"0"
		"apps"
		{
			"227300"		"8834402197"
		}
	}
	"1"
	{
		"path"		"D:\\SteamLibrary"
		"label"		""
		"contentid"		"2884409651839044180"
		"totalsize"		"512110190592"
		"apps"
		{
			"270880"		"7340201664"
		}
	}
}
VDF
)"
# A second disk: the emulated machine has drive D: when it has the folder for it.
mkdir -p "$root/drive_d"
machine mkdir "$library\\steamapps\\common"

# app_manifest LIBRARY APP_ID NAME BUILD_ID
app_manifest() {
  write "$1\\steamapps\\appmanifest_$2.acf" "\"AppState\"
{
	\"appid\"		\"$2\"
	\"Universe\"		\"1\"
	\"name\"		\"$3\"
	\"StateFlags\"		\"4\"
	\"installdir\"		\"$3\"
	\"buildid\"		\"$4\"
	\"LastOwner\"		\"76561198000000000\"
}
"
}
app_manifest "$steam" 227300 'Euro Truck Simulator 2' 16710125
app_manifest "$library" 270880 'American Truck Simulator' 16710131

# --- The games -----------------------------------------------------------------------------------
write "$ets2\\bin\\win_x64\\eurotrucks2.exe" 'MZ stand-in for eurotrucks2.exe'
write "$ats\\bin\\win_x64\\amtrucks.exe" 'MZ stand-in for amtrucks.exe'
machine mkdir "$ets2\\bin\\win_x64\\plugins"
machine mkdir "$ats\\bin\\win_x64\\plugins"

# Each game writes its log in its folder under Documents, naming itself near the start.
profile=$(machine env USERPROFILE)
documents="$profile\\Documents"
reg_add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' \
  /v Personal /t REG_SZ /d "$documents"
game_log() {
  write "$documents\\$1\\game.log.txt" "00:00:00.000 : ================
00:00:00.000 : Prism3D initialized
00:00:00.000 : $1 init ver.1.53.2.0s (rev. 7c1b3b2c0d44)
00:00:00.012 : [sys] Running on Windows 10 Pro (build 26100)
00:00:01.407 : Loading plugins...
"
}
game_log 'Euro Truck Simulator 2'
game_log 'American Truck Simulator'

# --- Rovendal Manager, as its setup leaves it -----------------------------------------------------
manager='C:\Program Files\Rovendal Manager'
self_exe="$manager\\rovendal-installer.exe"
uninstall='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Rovendal Installer'
write "$self_exe" 'MZ stand-in for rovendal-installer.exe'
reg_add "$uninstall" /v DisplayName /t REG_SZ /d 'Rovendal Manager'
reg_add "$uninstall" /v DisplayVersion /t REG_SZ /d '1.2.2'
reg_add "$uninstall" /v Publisher /t REG_SZ /d 'Kestrane Technologies Limited'
reg_add "$uninstall" /v InstallLocation /t REG_SZ /d "$manager"
reg_add "$uninstall" /v DisplayIcon /t REG_SZ /d "$self_exe"
reg_add "$uninstall" /v UninstallString /t REG_SZ /d "\"$manager\\uninstall.exe\""
reg_add 'HKLM\SOFTWARE\Kestrane Technologies Limited\Rovendal Installer' /ve /t REG_SZ /d "$manager"

echo "ROVENDAL_MACHINE_ROOT=$root"
echo "ROVENDAL_SELF_EXE=$self_exe"
