import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl } from '../../core/http/httpClient';
import { settings } from '../../core/settings/settings';

/** The push-notification service: the pending-items count it shows on the user's phone. */
export class PushNotificationService {
  constructor(
    private readonly http: AxiosInstance,
    private readonly baseUrl: string | undefined,
  ) {}

  async syncNotificationCounts(count: number | undefined): Promise<void> {
    await this.http.post(serviceUrl(this.baseUrl, '/sync-notification-counts'), JSON.stringify({ notification_count: count ?? 0 }), {
      headers: JSON_HEADERS,
    });
  }
}

export const pushNotificationService = new PushNotificationService(httpClient, settings.PUSH_NOTIFICATION_API_BASE_URL);
