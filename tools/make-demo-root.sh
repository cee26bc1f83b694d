#!/usr/bin/env bash
# Creates a small demo installation under ROOT: the registry file with the installed accounting
# program, AppInfo.ini beside the program and the local settings file. Files are written in CP932.
set -euo pipefail
root="${1:?usage: make-demo-root.sh ROOT}"
mkdir -p "$root/app" "$root/ProgramData/CorvixZaimu" "$root/Documents" "$root/tmp" "$root/run"

cp932() { iconv -f UTF-8 -t CP932 | sed 's/$/\r/' > "$1"; }

cp932 "$root/registry.ini" <<'INI'
[SOFTWARE\Corvix\CorvixZaimu10]
Product=Corvix財務 10
Version=10.2.1
INI

cp932 "$root/app/AppInfo.ini" <<'INI'
[Application]
OEM=Corvix
Since=2004
RegKey=SOFTWARE\Corvix
[Company]
Name=株式会社コルヴィクス
[Zaimu]
AppName=CorvixZaimu
AppTitle=Corvix財務
AppTitle_CL=Corvix財務 クライアント
RegKey=CorvixZaimu
HomeDir=CorvixZaimu
DataDefFile=ldaccdef.fdb
DataFile=ldacc.fdb
DataListCnt=120
[ZIziru]
AppTitle=Corvix実績
DataDir=ZIziru
[Database]
User=LEDRA
Password=tarnel
INI

if [ ! -f "$root/ProgramData/CorvixZaimu/CorvixZaimu.ini" ]; then
  cp932 "$root/ProgramData/CorvixZaimu/CorvixZaimu.ini" <<INI
[APPLICATION]
CONNECT=0
[LOCAL]
HOSTNAME=
SYSDIR=$root/ProgramData/CorvixZaimu/data
USER=LEDRA
PASSWORD=tarnel
GOGLOBAL=NO
GROUP=NO
INI
fi
echo "demo installation: $root"
