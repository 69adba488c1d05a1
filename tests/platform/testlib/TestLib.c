/* A tiny library for the loader tests; built twice under the same name. */
const char* KalvoTestLibWhich(void) { return KALVO_TESTLIB_WHICH; }
