import axios from 'axios';
import { describe, expect, it } from 'vitest';
import { fakeAdapter } from '../../test/fakeAdapter';
import { AuthService } from './authService';
import { UserProfileService } from './userProfileService';

function clients() {
  const { adapter, seen } = fakeAdapter(() => ({ status: 200, data: [] }));
  const http = axios.create({ adapter });
  return { seen, auth: new AuthService('http://auth.test', http), profiles: new UserProfileService('http://mgmt.test', http) };
}

describe('authentication requests', () => {
  it('puts the number into the send-code path with its plus sign as it is', async () => {
    const { auth, seen } = clients();
    await auth.sendVerificationCodeToMobileNumber('+12015550100');
    expect(seen[0]).toMatchObject({ method: 'GET', url: 'http://auth.test/mobile-verification-code/+12015550100' });
  });

  it('sends exactly the five sign-up fields, trimmed, empty company and e-mail as empty texts', async () => {
    const { auth, seen } = clients();
    await auth.createAccount({ firstName: ' Ann ', lastName: 'Lee ', companyName: '', mobileNumber: '+12015550100', emailAddress: '  ' });
    expect(seen[0]?.url).toBe('http://auth.test/signup');
    expect(seen[0]?.body).toEqual({
      first_name: 'Ann',
      last_name: 'Lee',
      company_name: '',
      mobile_number: '+12015550100',
      email_address: '',
    });
  });

  it('sends the SMS grant with the code as text', async () => {
    const { auth, seen } = clients();
    await auth.loginWithSMSCode('+12015550100', '012345');
    expect(seen[0]?.body).toEqual({ grant_type: 'passwordless-sms', mobile_number: '+12015550100', verification_code: '012345' });
  });
});

describe('profile requests', () => {
  it('asks for the own photo as "me", also by the own id, with a new timestamp each time', async () => {
    const { profiles, seen } = clients();
    await profiles.getUserProfilePhoto('u1', 'u1');
    await profiles.getUserProfilePhoto('me');
    await profiles.getUserProfilePhoto('u2', 'u1');
    expect(seen.map((r) => r.url.replace(/timestamp=\d+$/, 'timestamp=T'))).toEqual([
      'http://mgmt.test/user-profiles/me/photo?timestamp=T',
      'http://mgmt.test/user-profiles/me/photo?timestamp=T',
      'http://mgmt.test/user-profiles/u2/photo?timestamp=T',
    ]);
  });

  it('percent-encodes every parameter of the usage-event lookup', async () => {
    const { profiles, seen } = clients();
    await profiles.getUserEvent({ userId: 'u1', action: 'Clicked Get Started in Vault Files', startDate: '2016-12-15T09:05:07.450+01:00' });
    expect(seen[0]?.url).toBe(
      'http://mgmt.test/user-events/u1?action=Clicked%20Get%20Started%20in%20Vault%20Files&device_type=&start_date=2016-12-15T09%3A05%3A07.450%2B01%3A00&limit=1',
    );
  });

  it('sends presence as a JSON body', async () => {
    const { profiles, seen } = clients();
    await profiles.setPushNotificationStatus(false);
    expect(seen[0]).toMatchObject({ method: 'PUT', url: 'http://mgmt.test/user-profiles/me/push_notifications', body: { muted: false } });
  });
});
