import { describe, expect, it } from 'vitest';
import type { Message } from '../workspaceRecords';
import { deliveryFailed, shouldPollProcessing } from './deliveryWatch';

const OPTIMISTIC = '3f2b8c1e-9a4d-4e6f-8b2a-1c3d5e7f9a0b';
const waiting = [{ status: { status_id: 1, description: 'Waiting for Contents' } }];
const available = [{ status: { status_id: 4, description: 'Available' } }];

describe('deliveryFailed', () => {
  it.each<[string, Partial<Message>, { uploading: boolean; online: boolean }, boolean]>([
    ['accepted, contents never arrived, nothing uploading', { message_id: 'm1', attachments: waiting }, { uploading: false, online: true }, true],
    ['accepted, contents still uploading', { message_id: 'm1', attachments: waiting }, { uploading: true, online: true }, false],
    ['accepted and complete', { message_id: 'm1', attachments: available }, { uploading: false, online: true }, false],
    ['still local while online', { message_id: OPTIMISTIC }, { uploading: false, online: true }, true],
    ['still local while offline', { message_id: OPTIMISTIC }, { uploading: false, online: false }, false],
    ['still local with a waiting attachment', { message_id: OPTIMISTIC, attachments: waiting }, { uploading: false, online: true }, false],
    ['already flagged', { message_id: OPTIMISTIC, flag: 'not-delivered' }, { uploading: false, online: true }, false],
  ])('%s', (_, message, state, failed) => {
    expect(deliveryFailed({ message_id: '', ...message }, state)).toBe(failed);
  });
});

describe('shouldPollProcessing', () => {
  const now = Date.parse('2026-12-05T12:00:00Z');
  it.each<[string, Partial<Message>, boolean]>([
    ['processing, delivered 14 minutes ago', { message_id: 'm1', attachments: waiting, date_delivered: '2026-12-05T11:46:00Z' }, true],
    ['processing, delivered 15 minutes ago', { message_id: 'm1', attachments: waiting, date_delivered: '2026-12-05T11:45:00Z' }, false],
    ['nothing processing', { message_id: 'm1', attachments: available, date_delivered: '2026-12-05T11:59:00Z' }, false],
    ['flagged', { message_id: 'm1', attachments: waiting, flag: 'not-delivered', date_delivered: '2026-12-05T11:59:00Z' }, false],
    ['not accepted yet', { message_id: OPTIMISTIC, attachments: waiting, date_delivered: '2026-12-05T11:59:00Z' }, false],
  ])('%s', (_, message, poll) => {
    expect(shouldPollProcessing({ message_id: '', ...message }, now)).toBe(poll);
  });
});
