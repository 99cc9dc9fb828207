"""A web server for the web update's address in the sample's configuration
(https://127.0.0.1:18231/orbilink/Setup.exe), answering from a table: over
HTTPS with the test server certificate (trust_kit), or over plain HTTP on
the same port for the cases that ask http://."""
import hashlib
import http.server
import ssl
import threading
import time

PORT = 18231
# A client gets this long to finish the TLS handshake.
HANDSHAKE_SECONDS = 10


class Listener(http.server.ThreadingHTTPServer):
    """A threading HTTP server that counts the connections it accepts and,
    given a TLS context, speaks TLS on each: the handshake runs on the
    connection's own thread, so a client that never finishes it holds up no
    other."""

    daemon_threads = True

    def __init__(self, address, handler, tls=None):
        self.tls = tls
        self.connections = 0
        self.handshake_failures = 0
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        self.connections += 1
        if self.tls is None:
            super().finish_request(request, client_address)
            return
        request.settimeout(HANDSHAKE_SECONDS)
        try:
            secure = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            # A client that does not trust the certificate, or gave up.
            self.handshake_failures += 1
            return
        try:
            secure.settimeout(None)
            super().finish_request(secure, client_address)
        finally:
            secure.close()

    def handle_error(self, request, client_address):
        pass  # the client went away in the middle of an answer

    @property
    def scheme(self):
        return "https" if self.tls else "http"


class Server:
    """Answers GET requests from a table: path -> (status, body, options);
    records every path asked for. HTTPS when given the test PKI."""

    def __init__(self, pki=None, port=PORT):
        self.routes = {}
        self.asked = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                owner.asked.append(self.path)
                status, body, options = owner.routes.get(self.path, (404, b"not here", {}))
                if options.get("stall"):
                    time.sleep(options["stall"])
                    return
                self.send_response(status)
                self.send_header("Content-Length", str(options.get("length", len(body))))
                self.end_headers()
                try:
                    if options.get("pause"):
                        # The headers at once, the body a little later.
                        self.wfile.flush()
                        time.sleep(options["pause"])
                    if options.get("trickle"):
                        # A byte at a time, each inside the client's time-out.
                        for at in range(len(body)):
                            self.wfile.write(body[at:at + 1])
                            self.wfile.flush()
                            time.sleep(options["trickle"])
                    else:
                        self.wfile.write(body)
                except OSError:
                    pass

        self.http = Listener(("127.0.0.1", port), Handler, pki.server_context() if pki else None)
        self.thread = threading.Thread(target=self.http.serve_forever, daemon=True)

    @property
    def address(self):
        """The SERVER value of a configuration that asks this server."""
        return f"{self.http.scheme}://127.0.0.1:{self.http.server_address[1]}/orbilink"

    @property
    def connections(self):
        return self.http.connections

    def publish(self, setup_bytes, digest_text=None, digest=True):
        """The setup at Setup.exe, and beside it its SHA-256 digest (unless
        `digest` is false) or the given text."""
        self.routes["/orbilink/Setup.exe"] = (200, setup_bytes, {})
        if not digest:
            return
        if digest_text is None:
            digest_text = hashlib.sha256(setup_bytes).hexdigest() + "  Setup.exe\n"
        self.routes["/orbilink/Setup.exe.sha256"] = (200, digest_text.encode(), {})

    def start(self):
        self.thread.start()
        return self

    def close(self):
        self.http.shutdown()
        self.http.server_close()
