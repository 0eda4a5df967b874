import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl } from '../../core/http/httpClient';
import { settings } from '../../core/settings/settings';
import type { SharedFileEntry } from './secureLinkRules';

export interface ShareRequest {
  mobile_numbers: readonly string[];
  files: readonly SharedFileEntry[];
}

export interface ShareAnswer {
  link_id: string;
}

/** Client of the external-file service. */
export class ExternalFileService {
  constructor(
    private readonly baseUrl: string | undefined,
    private readonly http: AxiosInstance,
  ) {}

  async createLink(request: ShareRequest): Promise<ShareAnswer> {
    const answer = await this.http.post<ShareAnswer>(serviceUrl(this.baseUrl, '/external_files'), JSON.stringify(request), {
      headers: JSON_HEADERS,
    });
    return answer.data;
  }
}

export const externalFileService = new ExternalFileService(settings.EXTERNAL_FILES_API_BASE_URL, httpClient);
