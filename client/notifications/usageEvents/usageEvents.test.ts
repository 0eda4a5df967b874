import Bowser from 'bowser';
import { describe, expect, it, vi } from 'vitest';
import type { UsageEventRecord } from '../../identity/api/userProfileService';
import { uploadEventName, USAGE_EVENTS } from './eventNames';
import { createUsageEventRecorder, describeDevice, userEventStartDate } from './usageEvents';

const DESKTOP_WEBKIT_UA =
  'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15';
const MAC_CHROME_UA =
  'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36';
const IPAD_UA =
  'Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1';
const ANDROID_PHONE_UA =
  'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Mobile Safari/537.36';

const context = { deviceType: 'desktop', deviceOS: 'Linux', talvoVersion: '2.6.5' };

function recorder(loggingEnabled: string | undefined, send = vi.fn(() => Promise.resolve()), online = true) {
  const record = createUsageEventRecorder({
    loggingEnabled,
    send,
    context: () => context,
    online: () => online,
    now: () => new Date(2026, 11, 15, 9, 5, 7, 450),
  });
  return { record, send };
}

describe('usage-event recording', () => {
  it.each([['false'], ['True'], ['1'], ['TRUE'], [''], [undefined]])('sends nothing with LOGGING_ENABLED %j', async (value) => {
    const { record, send } = recorder(value);
    await record('Login', true);
    expect(send).not.toHaveBeenCalled();
  });

  it('sends the event record when LOGGING_ENABLED is exactly "true"', async () => {
    const { record, send } = recorder('true');
    await record(USAGE_EVENTS.application.NAVIGATION, 'vault');
    expect(send).toHaveBeenCalledTimes(1);
    const sent = send.mock.calls[0] as unknown as [UsageEventRecord];
    expect(Object.keys(sent[0]).sort()).toEqual(
      ['action', 'connectivity', 'date', 'device_os', 'device_type', 'talvo_version', 'value'].sort(),
    );
    expect(sent[0]).toMatchObject({
      action: 'Navigation',
      value: 'vault',
      device_type: 'desktop',
      device_os: 'Linux',
      talvo_version: '2.6.5',
      connectivity: 'online',
    });
    // Local time to the second, with the offset in hours and minutes.
    expect(sent[0].date).toMatch(/^2026-12-15T09:05:07[+-]\d\d:\d\d$/);
  });

  it('records null when no value is given and "offline" without a network', async () => {
    const { record, send } = recorder('true', undefined, false);
    await record('App Session Initiated');
    expect(send.mock.calls[0]).toEqual([expect.objectContaining({ value: null, connectivity: 'offline' })]);
  });

  it('lets an awaiting caller continue when sending fails', async () => {
    const { record } = recorder('true', vi.fn(() => Promise.reject(new Error('down'))));
    await expect(record('Logout', true)).resolves.toBeUndefined();
  });
});

describe('device description', () => {
  it('inside the desktop shell: type desktop and the system without a browser name', () => {
    const description = describeDevice(Bowser.parse(DESKTOP_WEBKIT_UA), true, '2.6.5');
    expect(description).toEqual({ deviceType: 'desktop', deviceOS: 'Linux', talvoVersion: '2.6.5' });
  });

  it('in a browser: the system with its version and name, then the browser', () => {
    expect(describeDevice(Bowser.parse(MAC_CHROME_UA), false, '2.6.5')).toEqual({
      deviceType: 'web-desktop',
      deviceOS: 'macOS 10.15.7 Catalina - Chrome',
      talvoVersion: '2.6.5',
    });
  });

  it.each([
    [IPAD_UA, 'web-tablet', 'iPad - iOS 17.0 - Safari'],
    [ANDROID_PHONE_UA, 'web-mobile', 'Android 14 - Chrome'],
  ])('takes the type from the platform and puts a named model first', (ua, deviceType, os) => {
    const description = describeDevice(Bowser.parse(ua), false, '2.6.5');
    expect(description.deviceType).toBe(deviceType);
    expect(description.deviceOS).toBe(os);
  });
});

describe('event names', () => {
  it('composes the upload names with their source and the batch limit', () => {
    expect(uploadEventName(USAGE_EVENTS.vaultFiles.UPLOADED_FILE_TO_VAULT, 'Browse Files')).toBe('Uploaded File to Vault From Browse Files');
    expect(uploadEventName(USAGE_EVENTS.workspaces.WORKSPACE_FILE_UPLOADED)).toBe('Workspace File Uploaded');
    expect(USAGE_EVENTS.vaultFiles.VAULT_FILE_UPLOAD_LIMIT_REACHED).toBe('Vault File Upload Limit Reached (limit: 40)');
  });

  it('starts the lookup window ten years (or a month) back, with milliseconds and offset', () => {
    const now = new Date(2026, 11, 15, 9, 5, 7, 450);
    expect(userEventStartDate(now)).toMatch(/^2016-12-15T09:05:07\.450[+-]\d\d:\d\d$/);
    expect(userEventStartDate(now, true)).toMatch(/^2026-11-15T09:05:07\.450[+-]\d\d:\d\d$/);
  });
});
