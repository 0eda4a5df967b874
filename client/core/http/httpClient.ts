import axios, { type AxiosError, type AxiosInstance, type AxiosResponse } from 'axios';

declare module 'axios' {
  interface AxiosRequestConfig {
    /** Exempts the request from the shared token refresh: its 401 or 403 goes straight to the caller. */
    skipAuthRefresh?: boolean;
  }
}

/** The body services send with a failure. */
export interface ServiceErrorBody {
  code?: string;
  message?: string;
  [field: string]: unknown;
}

/** A failed service operation: `response` carries status and body when the service answered. */
export type ServiceError = AxiosError<ServiceErrorBody>;

export function isServiceError(error: unknown): error is ServiceError {
  return axios.isAxiosError(error);
}

/** The HTTP status of a failure, or undefined when nothing was received. */
export function errorStatus(error: unknown): number | undefined {
  return isServiceError(error) ? error.response?.status : undefined;
}

/** The machine-readable `code` of a failure's body, when there is one. */
export function errorCode(error: unknown): string | undefined {
  if (!isServiceError(error)) return undefined;
  const data: unknown = error.response?.data;
  if (data && typeof data === 'object' && 'code' in data && typeof data.code === 'string') return data.code;
  return undefined;
}

export const UNEXPECTED_ERROR = 'An unexpected error has occurred. Please contact TALVO for assistance.';

/** What an operation that reports failures generically shows: the service's `message` for a 400, else the unexpected-error text. */
export function failureText(error: unknown): string {
  if (errorStatus(error) === 400 && isServiceError(error)) {
    const message = error.response?.data?.message;
    if (typeof message === 'string' && message) return message;
  }
  return UNEXPECTED_ERROR;
}

/** Creates a client with no interceptors: the shared one, or a one-off for signed content addresses. */
export function createHttpClient(): AxiosInstance {
  return axios.create();
}

/** The one client every service operation goes through; the shell installs its interceptors. */
export const httpClient: AxiosInstance = createHttpClient();

export type HttpResponse<T> = AxiosResponse<T>;

/** Joins a service base URL and a path. Query values are encoded; the path is taken as given. */
export function serviceUrl(base: string | undefined, path: string, query?: Record<string, string | number | boolean>): string {
  let url = `${base}${path}`;
  if (query) {
    const search = Object.entries(query)
      .map(([key, value]) => `${encodeURIComponent(key)}=${encodeURIComponent(String(value))}`)
      .join('&');
    if (search) url += `?${search}`;
  }
  return url;
}

/** JSON bodies go out as text with the JSON content type. */
export const JSON_HEADERS = { 'Content-Type': 'application/json' } as const;
