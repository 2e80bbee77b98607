#!/usr/bin/env bash
# Sets up a demo laboratory and starts Sorvan on a demo exam (as root on Debian 12). Idempotent:
# the demo database and image tree are made once and kept; --reset makes them afresh. --dicom also starts
# a DICOM archive of the demo's own (Orthanc on 127.0.0.1, DICOM port 4242, web page on port 8042, its
# images in build/demo/arquivo-dicom) and names it in Velmo.ini, so that "Enviar ao arquivo DICOM" shows;
# --dicom-automatico does the same with automatic sending of each filed image.
#   scripts/demo.sh [--reset] [--dicom | --dicom-automatico] [exam number]
set -euo pipefail
cd "$(dirname "$0")/.."
reset=0
dicom=
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --reset) reset=1 ;;
    --dicom) dicom=0 ;;
    --dicom-automatico) dicom=1 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
exam="${1:-000123}"

./scripts/install-deps.sh
./scripts/build.sh

bin="$PWD/build/bin"
demo="$PWD/build/demo"
db="$demo/velmo.fdb"
images="$demo/imagens"
export FIREBIRD="$bin/firebird"   # the programs' own Firebird root (shared embedded engine)
# "Método 4" scans from SANE's test scanner (the project's SANE configuration folder); set
# SANE_CONFIG_DIR yourself to use another configuration. Without a camera on the machine, the
# capture methods and SorvanCamera ("Método 5") use the test-pattern cameras.
export SANE_CONFIG_DIR="${SANE_CONFIG_DIR:-$PWD/tests/fixtures/sane}"
if ! ls /dev/video* >/dev/null 2>&1; then export SORVAN_TEST_CAMERA="${SORVAN_TEST_CAMERA:-1}"; fi

if [ "$reset" = 1 ]; then rm -rf "$demo"; fi
if [ ! -f "$db" ]; then
  mkdir -p "$images"
  {
    echo "SET SQL DIALECT 3;"
    echo "CREATE DATABASE '$db' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
    cat tests/fixtures/velmo_schema.sql tests/fixtures/velmo_demo.sql
  } | isql-fb -q -ch UTF8 -b
  # The pictures the demo rows name: "yyyy\MM\name.jpg" under the image root.
  seed=1
  for stored in $(grep -o "'20[0-9][0-9]\\\\[0-9][0-9]\\\\[^']*\.jpg'" tests/fixtures/velmo_demo.sql | tr -d "'"); do
    path="$images/${stored//\\//}"
    mkdir -p "$(dirname "$path")"
    convert -seed "$seed" -size 1600x1200 plasma:pink-purple -blur 0x6 \
      -fill none -stroke '#5a1040' -strokewidth 6 -draw "ellipse 800,600 420,300 0,360" \
      -quality 90 "$path"
    seed=$((seed + 1))
  done
fi

cat > "$bin/Velmo.ini" <<INI
; Settings of the Sorvan programs (demo laboratory)
[Geral]
CaminhoBanco=$db
CaminhoImagens=$images/
Usuario=sysdba
Senha=tulipbook
INI

if [ -n "$dicom" ]; then
  # The demo's archive: a private Orthanc (never the machine's service), left running for the next runs.
  archive="$demo/arquivo-dicom"
  mkdir -p "$archive/storage"
  cat > "$archive/orthanc.json" <<JSON
{ "Name": "Arquivo DICOM do demo", "StorageDirectory": "$archive/storage", "IndexDirectory": "$archive/storage",
  "DicomAet": "ARQUIVO", "DicomPort": 4242, "DicomCheckCalledAet": true, "DicomAlwaysAllowStore": true,
  "HttpPort": 8042, "RemoteAccessAllowed": false, "AuthenticationEnabled": false, "Plugins": [] }
JSON
  if ! { [ -f "$archive/orthanc.pid" ] && kill -0 "$(cat "$archive/orthanc.pid")" 2>/dev/null; }; then
    Orthanc "$archive/orthanc.json" >"$archive/orthanc.log" 2>&1 &
    echo $! >"$archive/orthanc.pid"
  fi
  cat >> "$bin/Velmo.ini" <<INI
[DICOM]
Destino=127.0.0.1:4242
AETitleDestino=ARQUIVO
AETitleLocal=SORVANDEMO
Automatico=$dicom
INI
  echo "DICOM archive of the demo: http://127.0.0.1:8042/app/explorer.html (stop it: kill \$(cat $archive/orthanc.pid))"
fi

# "Método 2" shows "VIDEO.AVI" from the program's current folder: a short one beside the programs.
if [ ! -f "$bin/VIDEO.AVI" ]; then "$bin/make_demo_video" "$bin/VIDEO.AVI"; fi
cd "$bin"

if [ -n "${DISPLAY:-}" ]; then
  exec "$bin/Sorvan" "$exam"
fi

# No display: run under a virtual one, take a picture of the window and print where it is.
shot="$(dirname "$bin")/sorvan-demo.png"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "
  '$bin/Sorvan' '$exam' & pid=\$!
  sleep 6
  import -window root '$shot'
  kill \$pid
" || true
echo "Sorvan ran on a virtual display; screenshot of the main window: $shot"
