#!/bin/sh
# Runs a test (and its listing) in the C locale's English, whatever the developer's shell says: the
# commands' texts follow LC_ALL, LC_MESSAGES and LANG. Tests of the Japanese texts set them in their
# child's environment.
unset LC_ALL LC_MESSAGES
LANG=C.UTF-8
export LANG
exec "$@"
