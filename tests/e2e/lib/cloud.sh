# Helpers for end-to-end tests against a fresh stand-in (source after x11.sh):
#   e2e_cloud_setup NAME BIN TOOL...  e2e_setup with curl, $CLOUD (by default
#                              beside BIN), $DATA and $OUT made, the game's log
#                              and the stand-in's output on failure, and a trap
#                              that stops the stand-in too; $ZORVAT_E2E_OUT or
#                              KEEP=1 keeps the screenshots
#   e2e_cloud_start [LISTEN]   starts it in $WORK/cloud on LISTEN (by default a
#                              port of its own); sets CLOUD_PID, URL, CA, SECRET,
#                              CDATA. Started again on the old URL's address, it
#                              comes back where the game looks for it
#   e2e_cloud_stop             stops it and waits until it is gone
#   e2e_cloud_add COLL RECORDS adds the records (query-language objects,
#                              quotes escaped for a JSON text) to COLL
#   e2e_cloud_settings DIR     writes DIR/settings.json pointing at it

CLOUD_PID=""

e2e_cloud_setup() {
  local name=$1 bin=$2
  shift 2
  CLOUD=${ZORVAT_CLOUD_BIN:-$(dirname "$bin")/server/zorvat-cloud}
  e2e_setup "$name" "$@" curl
  [[ -x $CLOUD ]] || fail "no stand-in at $CLOUD (build the zorvat-cloud target)"
  DATA=$WORK/data
  OUT=${ZORVAT_E2E_OUT:-$WORK/shots}
  mkdir -p "$DATA" "$OUT"
  [[ -n ${ZORVAT_E2E_OUT:-} || ${KEEP:-0} == 1 ]] && E2E_KEEP=1
  e2e_diagnose() {
    echo "--- game log"; cat "$DATA/zorvat.log" 2>/dev/null
    echo "--- stand-in"; cat "$WORK/cloud.txt" 2>/dev/null
  }
  trap 'e2e_cloud_stop; e2e_cleanup' EXIT
}

e2e_cloud_start() {
  CDATA=$WORK/cloud
  mkdir -p "$CDATA"
  rm -f "$WORK/ready"
  "$CLOUD" --listen "${1:-127.0.0.1:0}" --data-dir "$CDATA" --ready-file "$WORK/ready" >>"$WORK/cloud.txt" 2>&1 &
  CLOUD_PID=$!
  for _ in $(seq 200); do [[ -s $WORK/ready ]] && break; kill -0 "$CLOUD_PID" 2>/dev/null || break; sleep 0.05; done
  [[ -s $WORK/ready ]] || fail "the stand-in did not start"
  URL=$(head -1 "$WORK/ready")
  CA=$CDATA/cert.pem
  SECRET=$(head -1 "$CDATA/app-secret")
}

e2e_cloud_stop() {
  # The wait frees the port before a restart on the same address.
  if [[ -n $CLOUD_PID ]]; then kill "$CLOUD_PID" 2>/dev/null && wait "$CLOUD_PID" 2>/dev/null || true; fi
  CLOUD_PID=""
}

e2e_cloud_add() {
  local token added
  token=$(curl -sS --cacert "$CA" "$URL/cgi-bin/token?grant_type=client_credential&appid=zorvat-local&secret=$SECRET" |
    sed -n 's/.*"access_token" *: *"\([^"]*\)".*/\1/p')
  [[ -n $token ]] || fail "no token from the stand-in"
  added=$(curl -sS --cacert "$CA" -H 'Content-Type: application/json' \
    --data "{\"env\":\"zorvat-local-env\",\"query\":\"db.collection(\\\"$1\\\").add({data:[$2]})\"}" \
    "$URL/tcb/databaseadd?access_token=$token")
  [[ $added == *'"errmsg":"ok"'* ]] || fail "records not added to $1: $added"
}

e2e_cloud_settings() {
  cat >"$1/settings.json" <<EOF
{
  "cloudApiHost": "$URL",
  "cloudAppId": "zorvat-local",
  "cloudEnvId": "zorvat-local-env",
  "cloudCaFile": "$CA",
  "cloudAppSecretFile": "$CDATA/app-secret"
}
EOF
}
