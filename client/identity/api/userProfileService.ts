import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl, type HttpResponse } from '../../core/http/httpClient';
import { settings } from '../../core/settings/settings';

export interface UserProfile {
  user_id: string;
  first_name: string;
  last_name: string;
  company_name?: string | null;
  mobile_number: string;
  date_created?: string;
  role_id?: number;
  has_profile_photo?: boolean;
  tos_valid?: boolean;
  [field: string]: unknown;
}

/** The body of POST "/user-events". */
export interface UsageEventRecord {
  action: string;
  value: string | number | boolean | null;
  date: string;
  device_type: string | undefined;
  device_os: string | undefined;
  talvo_version: string | undefined;
  connectivity: 'online' | 'offline';
}

export interface UserEventQuery {
  userId: string;
  action: string;
  deviceType?: string;
  startDate: string;
}

/** The user id the photo endpoint takes: "me" for the own user, whichever way it is named. */
export function photoUserId(userId: string, ownUserId: string | undefined): string {
  return userId === 'me' || (ownUserId !== undefined && String(userId) === String(ownUserId)) ? 'me' : String(userId);
}

/** Client of the people service's profile, presence and usage-event endpoints. */
export class UserProfileService {
  constructor(
    private readonly baseUrl: string | undefined,
    private readonly http: AxiosInstance,
  ) {}

  async getMyUserProfile(): Promise<UserProfile> {
    return (await this.http.get<UserProfile>(serviceUrl(this.baseUrl, '/user-profiles/me'))).data;
  }

  async deleteMyAccount(): Promise<void> {
    await this.http.delete(serviceUrl(this.baseUrl, '/user-profiles/me'));
  }

  async agreeOnTerms(tosId: number | string): Promise<{ tos_valid: boolean }> {
    return (await this.http.put<{ tos_valid: boolean }>(serviceUrl(this.baseUrl, `/user-profiles/me/agreeOnTerms/${tosId}`))).data;
  }

  async setPushNotificationStatus(muted: boolean): Promise<void> {
    await this.http.put(serviceUrl(this.baseUrl, '/user-profiles/me/push_notifications'), JSON.stringify({ muted }), {
      headers: JSON_HEADERS,
    });
  }

  /** The number goes into the path in E.164 form, plus sign unencoded. */
  async checkIfMobileNumberIsTalvoMember(mobileNumber: string): Promise<{ is_talvo_member: boolean }> {
    const url = serviceUrl(this.baseUrl, `/user-profiles/mobile_number/${mobileNumber}`);
    return (await this.http.get<{ is_talvo_member: boolean }>(url)).data;
  }

  uploadMyUserProfilePhoto(image: Blob, contentType: string): Promise<HttpResponse<unknown>> {
    return this.http.post(serviceUrl(this.baseUrl, '/user-profiles/me/photo'), image, {
      headers: { 'Content-Type': contentType },
    });
  }

  /** The photo's raw bytes; each fetch carries a new timestamp so no cache answers it. */
  async getUserProfilePhoto(userId: string, ownUserId?: string): Promise<Blob> {
    const id = photoUserId(userId, ownUserId);
    const url = serviceUrl(this.baseUrl, `/user-profiles/${encodeURIComponent(id)}/photo`, { timestamp: Date.now() });
    return (await this.http.get<Blob>(url, { responseType: 'blob' })).data;
  }

  async trackEvent(record: UsageEventRecord): Promise<void> {
    await this.http.post(serviceUrl(this.baseUrl, '/user-events'), JSON.stringify(record), { headers: JSON_HEADERS });
  }

  async getUserEvent({ userId, action, deviceType = '', startDate }: UserEventQuery): Promise<unknown[]> {
    const url = serviceUrl(this.baseUrl, `/user-events/${encodeURIComponent(userId)}`, {
      action,
      device_type: deviceType,
      start_date: startDate,
      limit: 1,
    });
    const data = (await this.http.get<unknown>(url)).data;
    return Array.isArray(data) ? (data as unknown[]) : [];
  }
}

export const userProfileService = new UserProfileService(settings.MGMT_API_BASE_URL, httpClient);
