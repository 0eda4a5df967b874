import axios from 'axios';
import { expect, it } from 'vitest';
import { fakeAdapter } from '../../test/fakeAdapter';
import { AttachmentService } from './attachmentService';

it('reports each kind of mail account to its own path with its own field', async () => {
  const { adapter, seen } = fakeAdapter(() => ({ status: 204 }));
  const attachments = new AttachmentService('http://attachments.test', axios.create({ adapter }));
  await attachments.loginGmailUser('g-1');
  await attachments.loginOutlookUser('o-1');
  expect(seen.map(({ method, url, body }) => ({ method, url, body }))).toEqual([
    { method: 'POST', url: 'http://attachments.test/loginGmailUser', body: { gmailId: 'g-1' } },
    { method: 'POST', url: 'http://attachments.test/login-outlook-user', body: { outlookId: 'o-1' } },
  ]);
});
