import type { HubConnection } from '@microsoft/signalr';
import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl } from '../../core/http/httpClient';
import { settings } from '../../core/settings/settings';
import { useAppStore } from '../../core/state/store/appStore';
import { getAccessToken } from '../../core/session/tokens';

export interface WSConnectionParams {
  url: string;
  accessToken: string;
}

export type HubEventHandler = (payload: unknown) => void;

/** What a hub needs to say whether its listeners are installed (the store's `websocketsInitialized`). */
export interface InitializedFlag {
  get(): boolean;
  set(value: boolean): void;
}

const storeFlag: InitializedFlag = {
  get: () => useAppStore.getState().websocketsInitialized,
  // Unchanged values are not written, so the store's subscribers are not woken for nothing.
  set: (value) => {
    if (useAppStore.getState().websocketsInitialized !== value) useAppStore.getState().setWebsocketsInitialized(value);
  },
};

function isConnectionParams(body: unknown): body is WSConnectionParams {
  if (!body || typeof body !== 'object') return false;
  const { url, accessToken } = body as Record<string, unknown>;
  return typeof url === 'string' && url !== '' && typeof accessToken === 'string';
}

/** The client's one live connection to the real-time service. It only receives events. */
export class RealtimeHub {
  private connection: HubConnection | null = null;
  // Each connect takes a ticket; only the newest one may install its connection.
  private generation = 0;
  private readonly reconnectedListeners = new Set<() => void>();

  constructor(
    private readonly baseUrl: string | undefined,
    private readonly http: AxiosInstance,
    private readonly flag: InitializedFlag = storeFlag,
    private readonly build: (params: WSConnectionParams) => Promise<HubConnection> = buildConnection,
  ) {}

  get initialized(): boolean {
    return this.flag.get();
  }

  async getWSConnectionParams(): Promise<WSConnectionParams> {
    const response = await this.http.post<unknown>(serviceUrl(this.baseUrl, '/negotiate'), undefined, {
      headers: { ...JSON_HEADERS, Authorization: `Bearer ${getAccessToken() ?? ''}` },
    });
    if (!isConnectionParams(response.data)) throw new Error('The real-time service answered without connection parameters');
    return response.data;
  }

  async establishWSConnection(params: WSConnectionParams): Promise<HubConnection> {
    const connection = await this.build(params);
    connection.onreconnected(() => {
      if (connection !== this.connection) return;
      for (const listener of this.reconnectedListeners) listener();
    });
    await connection.start();
    return connection;
  }

  /**
   * Called each time the current connection comes back by itself after a loss. Its handlers stayed
   * registered, but the events of the time without it are gone.
   */
  onReconnected(listener: () => void): () => void {
    this.reconnectedListeners.add(listener);
    return () => this.reconnectedListeners.delete(listener);
  }

  /** Negotiates and starts a connection; never fails, leaving the flag false when it could not connect. */
  async connect(): Promise<void> {
    const ticket = ++this.generation;
    try {
      const params = await this.getWSConnectionParams();
      const connection = await this.establishWSConnection(params);
      if (ticket !== this.generation) {
        // A newer renewal or a disconnect came in meanwhile; this connection is not wanted.
        void connection.stop().catch(() => undefined);
        return;
      }
      this.connection = connection;
      this.flag.set(true);
    } catch {
      // Nothing is shown; the next focus, network return or sign-in tries again.
    }
  }

  async refreshWebsocketConnection(): Promise<void> {
    await this.stopCurrent();
    await this.connect();
  }

  async ensureConnection(): Promise<void> {
    if (this.connection) {
      this.flag.set(true);
      return;
    }
    await this.connect();
  }

  /** Registers the handler as the only one for the event name. */
  on(eventName: string, handler: HubEventHandler): void {
    if (!this.connection) return;
    this.connection.off(eventName);
    this.connection.on(eventName, handler);
  }

  off(eventName: string): void {
    this.connection?.off(eventName);
  }

  /** Marks the hub not initialised and renews its connection (sign-in, focus, network return). */
  renew(): Promise<void> {
    this.flag.set(false);
    return this.refreshWebsocketConnection();
  }

  async disconnect(): Promise<void> {
    this.generation++;
    this.flag.set(false);
    await this.stopCurrent();
  }

  private async stopCurrent(): Promise<void> {
    const current = this.connection;
    this.connection = null;
    if (current) await current.stop().catch(() => undefined);
  }
}

// The hub client is loaded when the first connection is made, not with the first screen.
async function buildConnection({ url, accessToken }: WSConnectionParams): Promise<HubConnection> {
  const { HttpTransportType, HubConnectionBuilder } = await import('@microsoft/signalr');
  return new HubConnectionBuilder()
    .withUrl(url, {
      skipNegotiation: true,
      transport: HttpTransportType.WebSockets,
      accessTokenFactory: () => accessToken,
    })
    .withAutomaticReconnect()
    .build();
}

export const realtimeHub = new RealtimeHub(settings.WEBSOCKET_SERVICE_BASE_URL, httpClient);
