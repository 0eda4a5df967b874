import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl } from '../../../core/http/httpClient';
import { settings } from '../../../core/settings/settings';
import { serviceId } from '../../fileIds';
import type { ImportedEntry } from '../passwordImport';
import type { PasswordEntry, PasswordFields } from '../passwordRecords';

/** What `createPasswords` sends per entry: typed fields, imported rows, or the outbox's creates under their client-made id (which the service pairs, so a repeat makes no second entry). */
export type PasswordCreation =
  | PasswordFields
  | (Omit<ImportedEntry, 'password'> & Pick<PasswordFields, 'password'>)
  | (PasswordFields & { password_id: string });

export interface PasswordUpdate {
  passwordId: string | number;
  data: Partial<PasswordFields>;
}

/** Client of the password service. The stored `password` is cipher text made by the client. */
export class PasswordService {
  constructor(
    readonly passwordAPIBaseUrl: string | undefined,
    private readonly http: AxiosInstance,
  ) {}

  private url(path: string): string {
    return serviceUrl(this.passwordAPIBaseUrl, path);
  }

  async createPasswords(entries: readonly PasswordCreation[]): Promise<PasswordEntry[]> {
    return (await this.http.post<PasswordEntry[]>(this.url('/passwords'), entries, { headers: JSON_HEADERS })).data;
  }

  async onboardPasswords(): Promise<PasswordEntry[]> {
    return (await this.http.post<PasswordEntry[]>(this.url('/passwords/onboard'), undefined, { headers: JSON_HEADERS })).data;
  }

  async getPasswords(signal?: AbortSignal): Promise<PasswordEntry[]> {
    return (await this.http.get<PasswordEntry[]>(this.url('/passwords'), { headers: JSON_HEADERS, signal })).data;
  }

  async getPassword(id: string | number): Promise<PasswordEntry> {
    return (await this.http.get<PasswordEntry>(this.url(`/passwords/${serviceId(id)}`), { headers: JSON_HEADERS })).data;
  }

  async updatePassword({ passwordId, data }: PasswordUpdate): Promise<PasswordEntry> {
    const url = this.url(`/passwords/${serviceId(passwordId)}`);
    return (await this.http.put<PasswordEntry>(url, { data }, { headers: JSON_HEADERS })).data;
  }

  async deletePassword(id: string | number): Promise<unknown> {
    return (await this.http.delete<unknown>(this.url(`/passwords/${serviceId(id)}`), { headers: JSON_HEADERS })).data;
  }
}

export const passwordService = new PasswordService(settings.PASSWORD_SERVICE_BASE_URL, httpClient);
