# Settings of the interface build used by the tests: every outside host is the stand-in on loopback.
export ORVEL_TEST_STANDIN_PORT="${ORVEL_TEST_STANDIN_PORT:-18787}"
export ORVEL_OFFICIAL_SERVER="http://127.0.0.1:${ORVEL_TEST_STANDIN_PORT}"
export ORVEL_SSO_LOGIN_URL="http://127.0.0.1:${ORVEL_TEST_STANDIN_PORT}/sso/login"
export ORVEL_PUBLIC_WEB="http://127.0.0.1:${ORVEL_TEST_STANDIN_PORT}/web"
export ORVEL_DOWNLOAD_HOST="http://127.0.0.1:${ORVEL_TEST_STANDIN_PORT}/download"
export ORVEL_SUPPORT_EMAIL="support@orvel.example"
