// The origin of the local stand-in that a test build's page talks to: CTest passes the build's own, and a
// test file run by hand falls back to the port `make test` uses by default.
export const testServiceOrigin = process.env.RIROZU_SERVICE_ORIGIN ?? "http://127.0.0.1:47821";
