#!/usr/bin/python3
"""A stand-in for the default browser in tests: follows a Steam sign-in address.

Fetches the sign-in address from the provider (trusting ROVENDAL_CA_FILE), takes the redirect it
answers and, unless --print-callback is given, requests that callback address from the Manager's
loopback server the way a browser would. With --print-callback it prints the callback address and
stops, so a test can change it before sending it itself. With --page-out FILE the callback's
answer (status line and body) is written to FILE.
"""

import argparse
import http.client
import os
import ssl
import sys
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--print-callback", action="store_true")
    parser.add_argument("--page-out")
    parser.add_argument("url")
    options = parser.parse_args()

    address = urllib.parse.urlsplit(options.url)
    context = ssl.create_default_context(cafile=os.environ.get("ROVENDAL_CA_FILE"))
    connection = http.client.HTTPSConnection(address.hostname, address.port, context=context,
                                             timeout=60)
    connection.request("GET", address.path + "?" + address.query)
    response = connection.getresponse()
    response.read()
    location = response.getheader("Location")
    if response.status != 302 or not location:
        print("provider answered %d without a redirect" % response.status, file=sys.stderr)
        return 1
    if options.print_callback:
        print(location)
        return 0

    callback = urllib.parse.urlsplit(location)
    plain = http.client.HTTPConnection(callback.hostname, callback.port, timeout=120)
    plain.request("GET", callback.path + "?" + callback.query)
    answer = plain.getresponse()
    body = answer.read().decode("utf-8", "replace")
    page_out = options.page_out or os.environ.get("STEAM_BROWSER_PAGE_OUT")
    if page_out:
        with open(page_out, "w") as f:
            f.write("%d %s\n%s" % (answer.status, answer.reason, body))
    return 0


if __name__ == "__main__":
    sys.exit(main())
