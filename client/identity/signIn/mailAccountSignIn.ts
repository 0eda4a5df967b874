// A sign-in started from a mail add-on carries the mail account's id in its query text; once the token set
// is stored, the attachment service links that account to the user.
import { attachmentService } from '../api/attachmentService';

export type MailAccount = { gmailId: string } | { outlookId: string };

/** The mail account named by a query text ("?gmailId=…" or "?outlookId=…"); Gmail wins when both are there. */
export function mailAccountFromSearch(search: unknown): MailAccount | null {
  if (typeof search !== 'string' || !search) return null;
  const params = new URLSearchParams(search);
  const gmailId = params.get('gmailId');
  if (gmailId) return { gmailId };
  const outlookId = params.get('outlookId');
  if (outlookId) return { outlookId };
  return null;
}

export function signInMailAccount(account: MailAccount): Promise<void> {
  return 'gmailId' in account ? attachmentService.loginGmailUser(account.gmailId) : attachmentService.loginOutlookUser(account.outlookId);
}
