// A TCP proxy on 127.0.0.1 in front of the local stand-in, for faults the stand-in cannot play
// itself because it would lose its state: the service going away (connections refused) for a
// while and coming back with everything it had, as after a restart behind a load balancer.
import { createServer, connect, type Server, type Socket } from "node:net";

export interface FaultProxy {
  port: number;
  /** Stops listening and drops every open connection: new ones are refused until `resume`. */
  refuse(): Promise<void>;
  resume(): Promise<void>;
  close(): Promise<void>;
}

/** At most this many connections at once; a test needs a handful. */
const MAX_CONNECTIONS = 64;

export async function startFaultProxy(options: { port: number; targetPort: number }): Promise<FaultProxy> {
  const sockets = new Set<Socket>();
  let server: Server | null = null;

  const accept = (client: Socket) => {
    const upstream = connect({ host: "127.0.0.1", port: options.targetPort });
    for (const socket of [client, upstream]) {
      sockets.add(socket);
      socket.once("close", () => sockets.delete(socket));
      socket.on("error", () => {
        client.destroy();
        upstream.destroy();
      });
    }
    client.pipe(upstream);
    upstream.pipe(client);
  };

  const listenOnce = () =>
    new Promise<void>((resolve, reject) => {
      const next = createServer(accept);
      next.maxConnections = MAX_CONNECTIONS;
      next.once("error", reject);
      next.listen(options.port, "127.0.0.1", () => {
        next.off("error", reject);
        server = next;
        resolve();
      });
    });

  // The port can be held for a moment by a connection that is still closing.
  const listen = async () => {
    for (let attempt = 0; ; attempt++) {
      try {
        return await listenOnce();
      } catch (error) {
        if ((error as NodeJS.ErrnoException).code !== "EADDRINUSE" || attempt >= 100) throw error;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  };

  const stop = () =>
    new Promise<void>((resolve) => {
      const current = server;
      server = null;
      for (const socket of sockets) socket.destroy();
      if (current === null) return resolve();
      current.close(() => resolve());
    });

  await listen();
  return {
    port: options.port,
    refuse: stop,
    async resume() {
      if (server === null) await listen();
    },
    close: stop,
  };
}
