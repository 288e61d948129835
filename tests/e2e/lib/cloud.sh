# Helpers for end-to-end tests against a fresh stand-in (source after x11.sh,
# with $WORK made by e2e_setup and $CLOUD naming the zorvat-cloud binary):
#   e2e_cloud_start [LISTEN]   starts it in $WORK/cloud on LISTEN (by default a
#                              port of its own); sets CLOUD_PID, URL, CA, SECRET,
#                              CDATA. Started again on the old URL's address, it
#                              comes back where the game looks for it
#   e2e_cloud_stop             stops it and waits until it is gone
#   e2e_cloud_add COLL RECORDS adds the records (query-language objects,
#                              quotes escaped for a JSON text) to COLL
#   e2e_cloud_settings DIR     writes DIR/settings.json pointing at it
# A script sets its trap to 'e2e_cloud_stop; e2e_cleanup' after e2e_setup.

CLOUD_PID=""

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
