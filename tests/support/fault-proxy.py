#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1:PORT in front of the stand-in on TARGET, for the fault the stand-in cannot
play without losing its state: the service going away for a while. Commands on stdin, one a line:
"refuse" stops listening and drops every open connection (new ones are refused), "resume" listens
again; each is answered "ok". It ends when stdin closes.

It binds with SO_REUSEPORT like the stand-in, so it can take the port while connections of an
earlier stand-in on it are still closing."""
import asyncio
import socket
import sys

MAX_CONNECTIONS = 64


async def main(port: int, target: int) -> None:
    server = None
    open_pairs = set()

    async def pipe(reader, writer):
        try:
            while data := await reader.read(65536):
                writer.write(data)
                await writer.drain()
        except (ConnectionError, OSError):
            pass
        finally:
            writer.close()

    async def handle(client_reader, client_writer):
        if len(open_pairs) >= MAX_CONNECTIONS:
            client_writer.transport.abort()
            return
        try:
            upstream_reader, upstream_writer = await asyncio.open_connection("127.0.0.1", target)
        except OSError:
            client_writer.transport.abort()
            return
        pair = (client_writer, upstream_writer)
        open_pairs.add(pair)
        try:
            await asyncio.gather(pipe(client_reader, upstream_writer), pipe(upstream_reader, client_writer))
        except asyncio.CancelledError:
            pass  # the proxy is ending
        finally:
            open_pairs.discard(pair)

    async def listen():
        nonlocal server
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
        sock.bind(("127.0.0.1", port))
        server = await asyncio.start_server(handle, sock=sock, backlog=128)

    def refuse():
        nonlocal server
        if server is not None:
            server.close()
            server = None
        for pair in list(open_pairs):
            for writer in pair:
                writer.transport.abort()

    await listen()
    print("listening", flush=True)
    loop = asyncio.get_running_loop()
    commands = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(commands), sys.stdin)
    while line := await commands.readline():
        command = line.decode().strip()
        if command == "refuse":
            refuse()
        elif command == "resume" and server is None:
            await listen()
        print("ok", flush=True)
    refuse()


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1]), int(sys.argv[2])))
