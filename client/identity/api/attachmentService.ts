import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl } from '../../core/http/httpClient';
import { settings } from '../../core/settings/settings';

/** Client of the mail-attachment service: links a mail account to the signed-in user (answers are not read). */
export class AttachmentService {
  constructor(
    private readonly baseUrl: string | undefined,
    private readonly http: AxiosInstance,
  ) {}

  async loginGmailUser(gmailId: string): Promise<void> {
    await this.http.post(serviceUrl(this.baseUrl, '/loginGmailUser'), JSON.stringify({ gmailId }), { headers: JSON_HEADERS });
  }

  async loginOutlookUser(outlookId: string): Promise<void> {
    await this.http.post(serviceUrl(this.baseUrl, '/login-outlook-user'), JSON.stringify({ outlookId }), { headers: JSON_HEADERS });
  }
}

export const attachmentService = new AttachmentService(settings.ATTACHMENT_API_BASE_URL, httpClient);
