# Settings of the interface build used by the tests: every outside host is the stand-in. Its address is a
# placeholder that each suite's servers rewrite to the stand-in it started on a free port, so that the one build
# serves suites running side by side.
export ORVEL_TEST_STANDIN_ORIGIN="http://orvel-standin.invalid"
export ORVEL_OFFICIAL_SERVER="${ORVEL_TEST_STANDIN_ORIGIN}"
export ORVEL_SSO_LOGIN_URL="${ORVEL_TEST_STANDIN_ORIGIN}/sso/login"
export ORVEL_PUBLIC_WEB="${ORVEL_TEST_STANDIN_ORIGIN}/web"
export ORVEL_DOWNLOAD_HOST="${ORVEL_TEST_STANDIN_ORIGIN}/download"
export ORVEL_SUPPORT_EMAIL="support@orvel.example"
