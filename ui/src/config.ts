// The product web site: the one address the window may open (the footer link).
export const PRODUCT_SITE_URL = "https://rovendal.app/";
export const PRODUCT_SITE_HOST = new URL(PRODUCT_SITE_URL).host;
