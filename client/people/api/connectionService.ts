import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl } from '../../core/http/httpClient';
import { settings } from '../../core/settings/settings';
import { connectionList, type Connection } from '../peopleRecords';

/** Client of the people service's connections. */
export class ConnectionService {
  constructor(
    private readonly baseUrl: string | undefined,
    private readonly http: AxiosInstance,
  ) {}

  async getConnections(signal?: AbortSignal): Promise<Connection[]> {
    return connectionList((await this.http.get<unknown>(serviceUrl(this.baseUrl, '/connections'), { headers: JSON_HEADERS, signal })).data);
  }

  async removeConnection(connectionId: string | number): Promise<void> {
    await this.http.delete(serviceUrl(this.baseUrl, `/connections/${encodeURIComponent(String(connectionId))}`));
  }
}

export const connectionService = new ConnectionService(settings.MGMT_API_BASE_URL, httpClient);
