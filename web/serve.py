#!/usr/bin/env python3
"""Serves the built page (build/web/) as a web server would in production: each file that has a
precompressed copy beside it (NAME.gz, made by the build) goes out as that copy with
"Content-Encoding: gzip" to a browser that accepts it, and the code, data and manifest go with
the types a browser insists on (application/wasm for streaming compilation). Only files under
the served directory are reachable.

    web/serve.py DIRECTORY [--host 127.0.0.1] [--port 8080] [--quiet]
"""
import argparse
import email.utils
import http.server
import os
import socket
import socketserver
import sys

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.png': 'image/png',
}


class Handler(http.server.SimpleHTTPRequestHandler):
    quiet = False

    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1], 'application/octet-stream')

    def accepts_gzip(self):
        accept = self.headers.get('Accept-Encoding', '')
        return any(part.split(';')[0].strip() == 'gzip' for part in accept.split(','))

    def send_head(self):
        # translate_path drops '..' and keeps the path under the served directory.
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split('?', 1)[0].endswith('/'):
                return super().send_head()  # the redirect to DIR/
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path):
            self.send_error(404, 'File not found')
            return None
        # A browser that has the file asks again with its date (the service worker's download
        # right after the page's own, a later visit): unchanged, it gets no body.
        modified = int(os.stat(path).st_mtime)
        since = self.headers.get('If-Modified-Since')
        if since:
            try:
                unchanged = email.utils.parsedate_to_datetime(since).timestamp() >= modified
            except (TypeError, ValueError, OverflowError):
                unchanged = False
            if unchanged:
                self.send_response(304)
                self.send_header('Last-Modified', self.date_time_string(modified))
                self.send_header('Vary', 'Accept-Encoding')
                self.send_header('Cache-Control', 'no-cache')
                self.end_headers()
                return None
        packed = path + '.gz'
        encoded = self.accepts_gzip() and os.path.isfile(packed)
        try:
            f = open(packed if encoded else path, 'rb')
        except OSError:
            self.send_error(404, 'File not found')
            return None
        size = os.fstat(f.fileno()).st_size
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Length', str(size))
        if encoded:
            self.send_header('Content-Encoding', 'gzip')
        self.send_header('Last-Modified', self.date_time_string(modified))
        self.send_header('Vary', 'Accept-Encoding')
        # The service worker keeps the offline copy; the browser asks again each visit (for the
        # worker's script above all), so a new build is seen at once.
        self.send_header('Cache-Control', 'no-cache')
        self.end_headers()
        return f

    def log_message(self, format, *args):  # pylint: disable=redefined-builtin
        if not self.quiet:
            super().log_message(format, *args)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description='Serves the built page, precompressed.')
    parser.add_argument('directory')
    parser.add_argument('--host', default='127.0.0.1')
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('--quiet', action='store_true', help='no line per request')
    args = parser.parse_args()
    directory = os.path.abspath(args.directory)
    if not os.path.isfile(os.path.join(directory, 'index.html')):
        sys.exit(f'serve: {directory} holds no index.html (build the page first)')
    Handler.quiet = args.quiet

    def handler(*a, **kw):
        return Handler(*a, directory=directory, **kw)

    if ':' in args.host:
        Server.address_family = socket.AF_INET6
    with Server((args.host, args.port), handler) as httpd:
        print(f'serve: {directory} on {args.host}:{httpd.server_address[1]}', flush=True)
        try:
            httpd.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
