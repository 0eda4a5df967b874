// @vitest-environment happy-dom
import { notifications } from '@mantine/notifications';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TalvoHost } from '../../../core/host/bridge';
import { httpClient } from '../../../core/http/httpClient';
import { fakeAdapter } from '../../../test/fakeAdapter';
import type { VaultFile } from '../../vaultRecords';
import { saveOneFile, saveSeveralFiles } from './saveToDisk';

const tracked = vi.hoisted(() => vi.fn());
vi.mock('../../../notifications/telemetry/telemetry', () => ({ trackException: tracked }));

interface FakeHost {
  invoked: { command: string; args: Record<string, unknown> | undefined }[];
  saveAnswer: string | null;
  fail?: string;
}

function installHost(): FakeHost {
  const fake: FakeHost = { invoked: [], saveAnswer: '/home/ann/Documents/tax.pdf' };
  const host = {
    invoke: (command: string, args?: Record<string, unknown>) => {
      fake.invoked.push({ command, args });
      // The host rejects with plain texts.
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
      return fake.fail && args?.fileName === fake.fail ? Promise.reject('Request Error') : Promise.resolve(null);
    },
    listen: () => () => undefined,
    shell: {
      saveDialog: vi.fn(() => Promise.resolve(fake.saveAnswer)),
      dirname: () => Promise.resolve('/home/ann/Documents'),
      downloadDir: () => Promise.resolve('/home/ann/Downloads'),
    },
  } as unknown as TalvoHost;
  window.__TALVO_HOST__ = host;
  return fake;
}

const file = (id: string, name: string): VaultFile => ({ file_id: id, name, status: { status_id: 4, description: 'Available' } });
const hooks = () => ({ onStart: vi.fn(), onEnd: vi.fn() });
const original = httpClient.defaults.adapter;
let toasts: { title?: unknown; message?: unknown; color?: unknown }[];

beforeEach(() => {
  // Every save asks for a fresh address: each answer names the file it was asked for.
  httpClient.defaults.adapter = fakeAdapter(({ url }) => ({ status: 200, data: `https://content.example/${/files\/([^/]+)\/contents/.exec(url)?.[1]}` })).adapter;
  toasts = [];
  vi.spyOn(notifications, 'show').mockImplementation((toast) => {
    toasts.push(toast);
    return '';
  });
});

afterEach(() => {
  httpClient.defaults.adapter = original;
  delete window.__TALVO_HOST__;
});

describe('saving to disk in the desktop shell', () => {
  it('one file: the Save dialog suggests the name with ":" for "/", then download_file writes to the chosen path', async () => {
    const host = installHost();
    const h = hooks();
    await saveOneFile(file('f1', '2024/25 tax.pdf'), h);
    expect(window.__TALVO_HOST__?.shell.saveDialog).toHaveBeenCalledWith({ defaultPath: '2024:25 tax.pdf' });
    expect(host.invoked).toEqual([{ command: 'download_file', args: { url: 'https://content.example/f1', fileName: '/home/ann/Documents/tax.pdf' } }]);
    expect(h.onStart).toHaveBeenCalledTimes(1);
    expect(h.onEnd).toHaveBeenCalledTimes(1);
    expect(toasts).toEqual([expect.objectContaining({ title: 'Attachment Saved', color: 'blue', autoClose: 3500 })]);
  });

  it('a cancelled Save dialog saves nothing and shows nothing', async () => {
    const host = installHost();
    host.saveAnswer = null;
    const h = hooks();
    await saveOneFile(file('f1', 'a.pdf'), h);
    expect(host.invoked).toEqual([]);
    expect(h.onStart).not.toHaveBeenCalled();
    expect(toasts).toEqual([]);
  });

  it('several files go to Downloads at once, repeated names numbered by position', async () => {
    const host = installHost();
    await saveSeveralFiles([file('1', 'a.pdf'), file('2', 'b.pdf'), file('3', 'a.pdf')], hooks());
    expect(host.invoked.map((i) => [i.command, i.args?.fileName, i.args?.url])).toEqual([
      ['download_files', 'a(1).pdf', 'https://content.example/1'],
      ['download_files', 'b.pdf', 'https://content.example/2'],
      ['download_files', 'a(3).pdf', 'https://content.example/3'],
    ]);
    expect(toasts).toEqual([expect.objectContaining({ title: 'Attachments Saved - Click to View' })]);
  });

  it('a rejected command ends the indicator, is reported and shows the download error', async () => {
    const host = installHost();
    host.fail = 'b.pdf';
    const h = hooks();
    await saveSeveralFiles([file('1', 'a.pdf'), file('2', 'b.pdf')], h);
    expect(h.onEnd).toHaveBeenCalledTimes(1);
    expect(tracked).toHaveBeenCalledWith(new Error('Request Error'), expect.objectContaining({ errorId: 'download_files' }));
    expect(toasts).toEqual([expect.objectContaining({ message: 'An Error Occurred During Download', color: 'red', autoClose: 3500 })]);
  });
});
