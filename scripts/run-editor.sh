#!/usr/bin/env bash
# Starts the maze editor, or says in one line why it cannot instead of hanging without a display.
set -u
editor=$1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: set DISPLAY (or run under xvfb-run) to start the maze editor." >&2
  exit 1
fi
exec "$editor"
