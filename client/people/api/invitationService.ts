import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl, type HttpResponse } from '../../core/http/httpClient';
import { settings } from '../../core/settings/settings';
import { invitationList, type InvitationList } from '../peopleRecords';

export interface InvitationNames {
  first_name?: string;
  last_name?: string;
}

/** The answer to an invitation by number, with the number that was sent. */
export interface SentInvitation {
  invitation_id?: number | string;
  to_user_id?: string | null;
  mobile_number: string;
  [field: string]: unknown;
}

export interface InvitationAnswer {
  connection_id?: number | string;
  [field: string]: unknown;
}

export type InvitationDecision = 'Accepted' | 'Rejected';

/** Empty names are left out of the request. */
function names({ first_name, last_name }: InvitationNames): InvitationNames {
  return { ...(first_name ? { first_name } : {}), ...(last_name ? { last_name } : {}) };
}

function objectBody(data: unknown): Record<string, unknown> {
  return data && typeof data === 'object' && !Array.isArray(data) ? (data as Record<string, unknown>) : {};
}

const idPath = (id: string | number): string => encodeURIComponent(String(id));

/** Client of the people service's invitations. */
export class InvitationService {
  constructor(
    private readonly baseUrl: string | undefined,
    private readonly http: AxiosInstance,
  ) {}

  private url(path: string): string {
    return serviceUrl(this.baseUrl, path);
  }

  async getInvitations(signal?: AbortSignal): Promise<InvitationList> {
    return invitationList((await this.http.get<unknown>(this.url('/invitations'), { headers: JSON_HEADERS, signal })).data);
  }

  async sendInvitation(mobileNumber: string, contact: InvitationNames): Promise<SentInvitation> {
    if (!mobileNumber) throw new Error('An invitation needs a mobile number');
    const body = { mobile_number: mobileNumber, ...names(contact) };
    const data = (await this.http.post<unknown>(this.url('/v2/invitations/mobile-number'), JSON.stringify(body), { headers: JSON_HEADERS })).data;
    return { ...objectBody(data), mobile_number: mobileNumber };
  }

  sendUserInvitation(userId: string, contact: InvitationNames): Promise<HttpResponse<unknown>> {
    if (!userId) return Promise.reject(new Error('An invitation needs a user id'));
    const body = { method: 'user_id', user_id: userId, ...names(contact) };
    return this.http.post(this.url('/v2/invitations'), JSON.stringify(body), { headers: JSON_HEADERS });
  }

  async respondToInvitation(invitationId: string | number, decision: InvitationDecision): Promise<InvitationAnswer> {
    const url = this.url(`/v2/invitations/${idPath(invitationId)}`);
    return objectBody((await this.http.put<unknown>(url, JSON.stringify({ decision }), { headers: JSON_HEADERS })).data);
  }

  async resendInvitation(invitationId: string | number, mobileNumber: string | null | undefined): Promise<Record<string, unknown>> {
    const data = (await this.http.put<unknown>(this.url(`/invitations/${idPath(invitationId)}/resend`))).data;
    return { ...objectBody(data), mobile_number: mobileNumber };
  }

  async deleteInvitation(invitationId: string | number): Promise<void> {
    await this.http.delete(this.url(`/invitations/${idPath(invitationId)}`));
  }
}

export const invitationService = new InvitationService(settings.MGMT_API_BASE_URL, httpClient);
