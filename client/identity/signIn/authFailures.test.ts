import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { describe, expect, it } from 'vitest';
import { codeGrantFailure, signInSendCodeFailure, signUpFailure } from './authFailures';

function refused(status: number, data: unknown): AxiosError {
  const config = { headers: {} } as InternalAxiosRequestConfig;
  const response = { status, statusText: '', data, headers: {}, config } as AxiosResponse;
  return new AxiosError('refused', AxiosError.ERR_BAD_REQUEST, config, {}, response);
}

const noAnswer = new AxiosError('Network Error', AxiosError.ERR_NETWORK);

describe('sign-in code request failures', () => {
  it.each([
    [refused(400, { code: 'code-failed-to-send' }), 'code-failed-to-send'],
    [refused(500, { code: 'code-failed-to-send' }), null],
    [refused(429, { code: 'attempt-limit-exceeded' }), 'account-locked'],
    [refused(400, { code: 'attempt-limit-exceeded' }), 'account-locked'],
    [refused(400, { code: 'something-else' }), null],
    [refused(502, '<html>bad gateway</html>'), null],
    [noAnswer, null],
    [new Error('not from the network'), null],
  ])('%#', (error, expected) => {
    expect(signInSendCodeFailure(error)).toBe(expected);
  });
});

describe('SMS grant failures', () => {
  const code = 'passwordless_mobile_authentication_failed';
  it.each([
    [refused(401, { code, can_retry: true }), 'retry'],
    [refused(401, { code, can_retry: false }), 'attempts-used-up'],
    [refused(401, { code }), 'attempts-used-up'],
    [refused(401, { code, can_retry: 'true' }), 'attempts-used-up'],
    [refused(403, { code, can_retry: true }), null],
    [refused(401, { code: 'other', can_retry: true }), null],
    [refused(401, null), null],
    [noAnswer, null],
  ])('%#', (error, expected) => {
    expect(codeGrantFailure(error)).toBe(expected);
  });
});

describe('sign-up failures', () => {
  it.each([
    [refused(400, { code: 'mobile-number-authorization-failure' }), 'authorization'],
    [refused(403, { code: 'mobile-number-authorization-failure' }), 'unexpected'],
    [refused(400, { code: 'attempt-limit-exceeded' }), 'account-locked'],
    [refused(400, { code: 'invalid-account-information' }), 'invalid-account'],
    [refused(500, { message: 'boom' }), 'unexpected'],
    [refused(200, 'not json'), 'unexpected'],
    [noAnswer, 'unexpected'],
  ])('%#', (error, expected) => {
    expect(signUpFailure(error)).toBe(expected);
  });
});
