"""A web server for the web update's address in the sample's configuration
(http://127.0.0.1:18231/orbilink/Setup.exe), answering from a table."""
import hashlib
import http.server
import threading
import time

PORT = 18231


class Server:
    """Answers GET requests from a table: path -> (status, body, options);
    records every path asked for."""

    def __init__(self):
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
                    self.wfile.write(body)
                except OSError:
                    pass

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
        self.http.daemon_threads = True
        self.thread = threading.Thread(target=self.http.serve_forever, daemon=True)

    def publish(self, setup_bytes, digest_text=None):
        self.routes["/orbilink/Setup.exe"] = (200, setup_bytes, {})
        if digest_text is None:
            digest_text = hashlib.sha256(setup_bytes).hexdigest() + "  Setup.exe\n"
        self.routes["/orbilink/Setup.exe.sha256"] = (200, digest_text.encode(), {})

    def start(self):
        self.thread.start()
        return self

    def close(self):
        self.http.shutdown()
        self.http.server_close()
