#!/bin/sh
# Fetches the newest element set of each target from the public source and publishes them
# as the data server's element list. Run by tiaoqiong-elements.service every two hours; the
# source publishes about that often and blocks clients that ask more often.
#
# Settings (environment, see tiaoqiong-elements.service):
#   TQ_ELEMENT_URL  source template, {catnr} becomes the catalogue number
#   TQ_TARGETS      catalogue numbers and names, "48274=中国空间站,25544=国际空间站"
#   TQ_KEY          the notice signing key
#   TQ_OUT          the folder nginx serves
#   TQ_PUBLISH_ARGS further arguments of tiaoqiong-publish (--host, --web-address, ...)
set -eu
: "${TQ_ELEMENT_URL:=https://celestrak.org/NORAD/elements/gp.php?CATNR={catnr}&FORMAT=TLE}"
: "${TQ_TARGETS:=48274=中国空间站,25544=国际空间站}"
: "${TQ_KEY:?the signing key (TQ_KEY) is not set}"
: "${TQ_OUT:?the published folder (TQ_OUT) is not set}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for pair in $(echo "$TQ_TARGETS" | tr ',' ' '); do
    catnr=${pair%%=*}
    url=$(echo "$TQ_ELEMENT_URL" | sed "s/{catnr}/$catnr/g")
    # A failed request leaves the published list as it is: the publisher refuses a file
    # without every target.
    curl --fail --silent --show-error --max-time 60 --max-filesize 20000 \
         --user-agent "tiaoqiong-publish" --output "$work/$catnr.tle" "$url"
    cat "$work/$catnr.tle" >> "$work/all.tle"
done
# shellcheck disable=SC2086
exec tiaoqiong-publish --from-tle "$work/all.tle" --names "$TQ_TARGETS" \
     --key "$TQ_KEY" --out "$TQ_OUT" ${TQ_PUBLISH_ARGS:-}
